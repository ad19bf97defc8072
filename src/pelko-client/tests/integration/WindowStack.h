#pragma once
// The product as vesk runs it, in this process: the client's main window on the display, the
// real server stack behind it with its serial discovery over pty amplifier simulators. The test
// reads the window's items by their test keys and asks through the window's own user actions.

#include "ProductStack.h"

#include <pelko-client/GuiApplication.h>

#include <quibeldevices-pelko-simulator/FactoryFresh.h>
#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>

#include <boost/filesystem.hpp>

#include <QApplication>
#include <QColor>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace integration::window {

namespace fs = boost::filesystem;
namespace sim = quibel::devices::tbx::sim;

// A factory-fresh TA-120 whose pty is reachable at link.
inline std::unique_ptr<sim::PtyAmplifierSimulator> amplifierAt(const fs::path& link, const std::string& serial)
{
    sim::AmplifierIdentity identity;
    identity.serial = serial;
    identity.device = "Helvanor TA-120";
    auto simulator = sim::PtyAmplifierSimulator::atLink(link.string(), identity);
    sim::loadFactoryPresets(*simulator);
    return simulator;
}

inline QQuickItem* findItem(QQuickItem* item, const std::function<bool(QQuickItem*)>& match)
{
    if (!item)
        return nullptr;
    if (match(item))
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, match))
            return found;
    return nullptr;
}

// The shown item with that test key below root.
inline QQuickItem* byKey(QQuickItem* root, const QString& key)
{
    return findItem(root, [&](QQuickItem* i) { return i->isVisible() && i->property("test_key").toString() == key; });
}

// The item with that object name below root, shown or not.
inline QQuickItem* byName(QQuickItem* root, const QString& name)
{
    return findItem(root, [&](QQuickItem* i) { return i->objectName() == name; });
}

// A left click at the centre of item, as the window receives it.
inline void click(QQuickWindow* window, QQuickItem* item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// Every shown text below root, joined by new lines.
inline QString shownTexts(QQuickItem* root)
{
    QString texts;
    findItem(root, [&](QQuickItem* i) {
        if (i->isVisible() && i->property("text").isValid())
            texts += i->property("text").toString() + QLatin1Char('\n');
        return false;
    });
    return texts;
}

// The client and the server of one run, and the amplifiers on their ptys below home.
class WindowStack {
public:
    // serials: one amplifier each, at home/amplifier-<n>.
    explicit WindowStack(const std::vector<std::string>& serials)
    {
        fs::create_directories(home);
        for (std::size_t n = 0; n < serials.size(); ++n) {
            links.push_back(home / ("amplifier-" + std::to_string(n + 1)));
            amplifiers.push_back(amplifierAt(links.back(), serials[n]));
        }
    }
    ~WindowStack()
    {
        amplifiers.clear();
        fs::remove_all(home);
    }

    // Starts the client, then the server (as vesk does), and runs body once the main window
    // shows; the client's event loop ends after it.
    void run(const std::function<void()>& body)
    {
        std::string name = "vesk";
        std::vector<char*> argv{name.data(), nullptr};
        int argc = 1;
        pelko::client::GuiApplication client(argc, argv.data());
        std::vector<std::string> ports;
        for (const fs::path& link : links)
            ports.push_back(link.string());
        ProductServer server(ports);
        this->server = &server;
        client.setHuxEndpoint(QString::fromStdString(server.endpoint()));
        bool ran = false;
        QTimer::singleShot(0, [&] {
            testsupport::processUntil([&] { return (window = mainWindow()) != nullptr; }, kPatienceMs);
            QQmlEngine* engine = window ? qmlEngine(static_cast<QObject*>(window->contentItem())) : nullptr;
            actions = engine ? engine->rootContext()->contextProperty(QStringLiteral("userActions")).value<QObject*>()
                             : nullptr;
            EXPECT_TRUE(window && actions) << "no main window";
            if (window && actions) {
                window->requestActivate();
                body();
            }
            ran = true;
            client.exit();
        });
        EXPECT_EQ(client.exec(), 0);
        EXPECT_TRUE(ran);
        window = nullptr;
        actions = nullptr;
        this->server = nullptr;
    }

    QQuickItem* root() const { return window ? window->contentItem() : nullptr; }
    // The colour the window shows at a point of item (item coordinates).
    QColor pixel(QQuickItem* item, QPointF at) const
    {
        if (!window || !item)
            return QColor();
        const QImage image = window->grabWindow();
        const QPointF scene = item->mapToScene(at) * window->effectiveDevicePixelRatio();
        return image.pixelColor(scene.toPoint());
    }
    static QRectF sceneRect(QQuickItem* item)
    {
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    }
    QQuickItem* item(const QString& key) const { return byKey(root(), key); }
    QQuickItem* screen(const QString& name) const
    {
        return findItem(root(), [&](QQuickItem* i) { return i->isVisible() && i->property("test_screen").toString() == name; });
    }

    // A user action of the window, as a control would call it.
    template <typename... Args>
    bool ask(const char* action, Args... args)
    {
        return QMetaObject::invokeMethod(actions, action, args...);
    }

    // A found amplifier of the rack screen not placed before dropped into slot index; false
    // when none is found or it never arrives in the slot.
    bool placeFound(int index)
    {
        QUuid found;
        if (!until([&] {
                QQuickItem* tile = findItem(item(QStringLiteral("discovered_amplifiers")), [&](QQuickItem* i) {
                    return i->isVisible() && i->property("discoveredDeviceId").isValid()
                           && !i->property("amplifierTypeId").toString().isEmpty()
                           && !usedFound.contains(i->property("discoveredDeviceId").toUuid());
                });
                if (tile)
                    found = tile->property("discoveredDeviceId").toUuid();
                return !found.isNull();
            }))
            return false;
        usedFound << found;
        ask("dropDiscoveredDeviceIntoRackSlot", Q_ARG(QUuid, found), Q_ARG(int, index));
        const QString key = QStringLiteral("amplifier_%1").arg(index);
        return until([&] {
            QQuickItem* slot = item(key);
            return slot && slot->property("test_isDeviceInSlot").toInt() == 1;
        });
    }

    const fs::path home = fs::temp_directory_path() / fs::unique_path("vesk-window-%%%%-%%%%");
    std::vector<fs::path> links;
    std::vector<std::unique_ptr<sim::PtyAmplifierSimulator>> amplifiers;
    QQuickWindow* window = nullptr;
    QObject* actions = nullptr;
    // The server stack while run's body runs.
    ProductServer* server = nullptr;

private:
    static QQuickWindow* mainWindow()
    {
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (auto* quick = qobject_cast<QQuickWindow*>(w); quick && w->isVisible()
                                                              && quick->contentItem()->childItems().size() > 0
                                                              && byKey(quick->contentItem(), QStringLiteral("appBar")))
                return quick;
        return nullptr;
    }
    QList<QUuid> usedFound;
};

// While it lives, the window's thread is asked over and over to run a queued call, as every
// input and every frame of the window waits to be run. One that is not run within kPatienceMs
// fails the test, which then ends the process: a window that froze is not waited for.
class WindowAnswers {
public:
    WindowAnswers()
        : m_thread([state = m_state] { watch(state); })
    {
    }
    ~WindowAnswers()
    {
        {
            const std::lock_guard<std::mutex> lock(m_state->mutex);
            m_state->stopped = true;
        }
        m_state->changed.notify_all();
        m_thread.join();
    }
    WindowAnswers(const WindowAnswers&) = delete;
    WindowAnswers& operator=(const WindowAnswers&) = delete;

private:
    // Shared with the calls still queued when the watch ends.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool stopped = false;
        std::uint64_t answered = 0;
    };

    static void watch(const std::shared_ptr<State>& shared)
    {
        State& state = *shared;
        std::unique_lock<std::mutex> lock(state.mutex);
        for (std::uint64_t asked = 1; !state.stopped; ++asked) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [shared, asked] {
                    const std::lock_guard<std::mutex> answer(shared->mutex);
                    shared->answered = asked;
                    shared->changed.notify_all();
                },
                Qt::QueuedConnection);
            if (!state.changed.wait_for(lock, std::chrono::milliseconds(kPatienceMs),
                                        [&] { return state.stopped || state.answered >= asked; })) {
                ADD_FAILURE() << "the window's thread ran nothing queued to it for " << kPatienceMs / 1000 << " s";
                std::fflush(stdout);
                std::fflush(stderr);
                std::_Exit(1);
            }
            state.changed.wait_for(lock, std::chrono::milliseconds(50), [&] { return state.stopped; });
        }
    }

    const std::shared_ptr<State> m_state = std::make_shared<State>();
    std::thread m_thread;
};

// The test_text of the shown items with that test key below root, top down; with inside given,
// only those wholly within its bounds (a list's rows in view).
inline QStringList textsTopDown(QQuickItem* root, const QString& key, QQuickItem* inside = nullptr)
{
    const QRectF view = inside ? WindowStack::sceneRect(inside) : QRectF();
    std::vector<std::pair<double, QString>> rows;
    findItem(root, [&](QQuickItem* i) {
        if (i->isVisible() && i->property("test_key").toString() == key) {
            const QRectF r = WindowStack::sceneRect(i);
            if (!inside || (r.top() >= view.top() - 0.5 && r.bottom() <= view.bottom() + 0.5))
                rows.emplace_back(r.top(), i->property("test_text").toString());
        }
        return false;
    });
    std::sort(rows.begin(), rows.end());
    QStringList texts;
    for (const auto& row : rows)
        texts << row.second;
    return texts;
}

// The bytes of a file; empty when it cannot be read.
inline QByteArray bytesOf(const fs::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The client's application state as the app bar binds it, or null.
inline QObject* applicationStateOf(WindowStack& s)
{
    QQuickItem* bar = s.item(QStringLiteral("appBar"));
    if (!bar)
        return nullptr;
    for (QObject* child : bar->findChildren<QObject*>())
        if (child->property("entityAlias").toString() == QLatin1String("ApplicationState"))
            return child->property("data").value<QObject*>();
    return nullptr;
}

// Whether the client takes commands again: a key pressed while it waits for the server is
// dropped, as a click would be.
inline bool takesCommands(WindowStack& s)
{
    const QObject* state = applicationStateOf(s);
    return state && !state->property("blockInteraction").toBool();
}

// Whether the rack screen shows the amplifier of slot index online.
inline bool slotOnline(WindowStack& s, int index)
{
    QQuickItem* icon = byKey(s.item(QStringLiteral("amplifier_%1").arg(index)), QStringLiteral("state"));
    return icon && icon->property("isOnline").toBool();
}

// An edit as the rack screen makes it: an amplifier type of its templates into slot 1. False
// when no template shows.
inline bool dropTemplate(WindowStack& s)
{
    QString type;
    if (!until([&] {
            QQuickItem* tile = findItem(s.item(QStringLiteral("template_amplifiers_ta")), [](QQuickItem* i) {
                return i->isVisible() && !i->property("amplifierTypeId").toString().isEmpty();
            });
            type = tile ? tile->property("amplifierTypeId").toString() : QString();
            return !type.isEmpty();
        }))
        return false;
    return s.ask("dropAmplifierTypeIntoRackSlot", Q_ARG(QUuid, QUuid(type)), Q_ARG(int, 1));
}

// The shown Qt widget file dialog with that title, or null.
inline QFileDialog* shownFileDialog(const QString& title)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible() && dialog->windowTitle() == title)
            return dialog;
    return nullptr;
}

// Presses the key in the dialog once the window system has given it the keyboard, as a user
// can: a key sent before goes by the main window's shortcuts, and Escape closes a panel there.
inline void pressInDialog(QWidget* dialog, Qt::Key key)
{
    until([&] { return dialog->isActiveWindow(); });
    QTest::keyClick(dialog, key);
}

// Presses the key in the main window once it is active again: a file dialog was a window of its
// own, and keys go to the active window.
inline void pressInWindow(WindowStack& s, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    s.window->requestActivate();
    EXPECT_TRUE(until([&] { return s.window->isActive(); })) << "the window did not become active";
    QTest::keyClick(s.window, key, modifiers);
}

// Clicks the item until done() holds, at most three times, each time waiting up to 3 s for it:
// back from a dialog window, a first click was seen to reach nothing.
inline bool clickUntil(WindowStack& s, const std::function<QQuickItem*()>& item, const std::function<bool()>& done)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (QQuickItem* target = item())
            click(s.window, target);
        if (testsupport::processUntil(done, 3000))
            return true;
    }
    return false;
}

// Opens the file menu by a click until its first entry shows.
inline bool openFileMenu(WindowStack& s)
{
    return clickUntil(
        s, [&] { return s.item(QStringLiteral("file")); },
        [&] { return s.item(QStringLiteral("newProject")) != nullptr; });
}

inline void closeFileMenu(WindowStack& s)
{
    QTest::keyClick(s.window, Qt::Key_Escape);
    until([&] { return s.item(QStringLiteral("newProject")) == nullptr; });
}

} // namespace integration::window
