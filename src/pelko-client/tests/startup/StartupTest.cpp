// The product client started as the launcher starts it, against a ROUTER the test binds in the
// server's place: what QML finds when the main window is there, and what the command line
// sends.

#include "ApiTestSupport.h"
#include "app/QtPrinters.h"

#include <pelko-client/GuiApplication.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The client's own texts: a running client and its arguments.
struct ClientArguments {
    std::vector<std::string> args;
    // Points into the strings of `args`, so those must not be added to or replaced afterwards, and
    // the struct must not be copied: a copy's pointers would still lead to the original's strings.
    std::vector<char*> argv;
    // A member rather than a temporary, because Qt's application constructors take argc by
    // reference and need it for as long as the application lives.
    int argc = 0;

    explicit ClientArguments(const std::vector<std::string>& arguments)
        : args(arguments)
    {
        for (auto& a : args)
            argv.push_back(a.data());
        // As in `main`, a null pointer ends the list and isn't counted: {"vesk"} gives two entries
        // in `argv` but an `argc` of 1.
        argv.push_back(nullptr);
        argc = int(args.size());
    }
};

// Hidden windows and those that aren't Qt Quick windows are passed over; null when no window is
// left.
QQuickWindow* mainWindow()
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && window->isVisible())
            return quick;
    }
    return nullptr;
}

// The body must be one QML object with a property called `value`, which is read once after
// creation. It is created in the engine's root context, so it sees the names the client publishes
// there. A body that doesn't compile fails the test and gives an invalid QVariant.
QVariant evaluate(QQmlEngine* engine, const QByteArray& body)
{
    QQmlComponent component(engine);
    component.setData("import QtQuick 2.15\nimport QuibelClient.ModelQmlBridge 1.0\nimport Pelko.Enums 1.0\n" + body,
                      QUrl(QStringLiteral("qrc:/StartupTest.qml")));
    std::unique_ptr<QObject> object(component.create());
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object ? object->property("value") : QVariant();
}

// Runs the client until the check has run; the check gets the main window's engine.
void runClient(ClientArguments& run, const QString& endpointBefore, const std::function<void(pelko::client::GuiApplication&,
                                                                                 QQmlEngine*)>& check)
{
    pelko::client::GuiApplication client(run.argc, run.argv.data());
    // Only a null string leaves the endpoint alone; an empty but non-null one would be set.
    if (!endpointBefore.isNull())
        client.setHuxEndpoint(endpointBefore);
    bool checked = false;
    // The timer can fire only once `exec()` runs the event loop, so the check meets a started
    // client.
    QTimer::singleShot(0, [&] {
        QQuickWindow* window = mainWindow();
        EXPECT_TRUE(window);
        if (window)
            check(client, qmlEngine(static_cast<QObject*>(window->contentItem())));
        // Reached without a window too, so that a failed start ends the loop and reports the
        // failure instead of hanging in `exec()`.
        checked = true;
        client.exit();
    });
    EXPECT_EQ(client.exec(), 0);
    EXPECT_TRUE(checked);
}

// Requests up to the rack's read of the found devices, which switching to the rack sends.
std::vector<apitest::SeenRequest> requestsUntilRackRead(testsupport::Router& router)
{
    // The rack's read serves as an end marker and isn't part of the result, so call `switchToRack`
    // first. If no further request can be parsed, the ones seen so far are returned without a
    // failure.
    std::vector<apitest::SeenRequest> out;
    while (auto r = apitest::parseRequest(router.receive(10000))) {
        if (r->resource == QStringLiteral("pelko::server::DiscoveredDevice"))
            break;
        out.push_back(*r);
    }
    return out;
}

// Goes by context property and method name, as a QML document would. The assertions leave only
// this function; the caller carries on after a failure.
void switchToRack(QQmlEngine* engine)
{
    QObject* actions = engine->rootContext()->contextProperty(QStringLiteral("userActions")).value<QObject*>();
    ASSERT_TRUE(actions);
    ASSERT_TRUE(QMetaObject::invokeMethod(actions, "switchToRackScreen"));
}

} // namespace

// The first argument is loaded by its absolute name: a relative one is the caller's folder's,
// and a linked folder is followed as the file system follows it.
TEST(ClientStartup, TheFirstArgumentIsLoadedByItsAbsoluteName)
{
    struct Case {
        std::vector<std::string> args;
        QStringList loads;
    };
    const QString here = QDir::currentPath();
    // shows/lnx links to elsewhere/inner: its ".." is elsewhere, not shows.
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    // The temporary folder may itself lie behind a link; without resolving it here, the expected
    // name of the linked case could differ from the one loaded.
    const QString base = QFileInfo(temporary.path()).canonicalFilePath();
    ASSERT_TRUE(QDir(base).mkpath(QStringLiteral("shows")));
    ASSERT_TRUE(QDir(base).mkpath(QStringLiteral("elsewhere/inner")));
    ASSERT_TRUE(QFile::link(base + "/elsewhere/inner", base + "/shows/lnx"));
    // Following the link gives base/elsewhere/inner, and its ".." gives base/elsewhere/stage.vesk.
    // Shortening the text alone would give base/shows/stage.vesk, which the last case would catch.
    const std::string linked = (base + "/shows/lnx/../stage.vesk").toStdString();
    // In order: no file means no load; a space survives; a "#" isn't cut off as a URL fragment
    // would be, and a second file is ignored; a relative name is completed from the current
    // folder; the link is followed.
    const std::vector<Case> cases = {
        {{"vesk"}, {}},
        {{"vesk", "/home/u/Rack A.vesk"}, {"/home/u/Rack A.vesk"}},
        {{"vesk", "/home/u/x#1.vesk", "/ignored.vesk"}, {"/home/u/x#1.vesk"}},
        {{"vesk", "shows/../Rack B.vesk"}, {here + "/Rack B.vesk"}},
        {{"vesk", linked}, {base + "/elsewhere/stage.vesk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        testsupport::Router router;
        ClientArguments run(c.args);
        QStringList loads;
        runClient(run, router.endpoint, [&](pelko::client::GuiApplication&, QQmlEngine* engine) {
            switchToRack(engine);
            // Thanks to the end marker, the case without a file can see that no load came before
            // it, rather than waiting for silence.
            for (const auto& r : requestsUntilRackRead(router)) {
                if (r.target == QStringLiteral("/projectLoad")) {
                    auto project = quibel::server::fbs::ProjectQBean::create(
                        reinterpret_cast<const std::uint8_t*>(r.payload.constData()));
                    loads << project->getPath();
                }
            }
        });
        // Compares the whole list, so loading the right file twice fails as well.
        EXPECT_EQ(loads, c.loads);
    }
}

TEST(ClientStartup, QmlFindsTheProductInterface)
{
    // Set up before the client starts, so that messages logged while the main window loads are
    // captured too.
    apitest::MessageCapture messages;
    testsupport::Router router;
    ClientArguments run({"vesk"});
    runClient(run, router.endpoint, [&](pelko::client::GuiApplication&, QQmlEngine* engine) {
        QQmlContext* root = engine->rootContext();
        for (const char* name : {"APP", "userActions", "systemActions"})
            EXPECT_TRUE(root->contextProperty(QString::fromLatin1(name)).value<QObject*>()) << name;
        EXPECT_EQ(root->contextProperty(QStringLiteral("BUILD_VERSION")).toString(), QStringLiteral("1.0.2.62"));
        EXPECT_EQ(root->contextProperty(QStringLiteral("maximumTouchPoints")), QVariant(0));
        EXPECT_EQ(evaluate(engine, "QtObject { readonly property var value: AmplifierRackSlotStateEnum.DEVICE }"),
                  QVariant(2));
        // One value covers three checks: "unresolved" if the alias leads to no entity, false if
        // the active screen isn't NONE, and otherwise the version, as && yields its right operand.
        EXPECT_EQ(evaluate(engine, "QtObject {\n"
                                   "  property QtObject proxy: QbEntityProxy { entityAlias: APP.ALIAS_APPLICATIONSTATE }\n"
                                   "  readonly property var value: proxy.data\n"
                                   "      ? proxy.data.activeScreen === ScreenEnum.NONE && proxy.data.version\n"
                                   "      : \"unresolved\"\n"
                                   "}\n"),
                  QVariant(QStringLiteral("1.0.2.62")));
        EXPECT_EQ(mainWindow()->requestedFormat().samples(), 32);
    });
    // The main window found every name the client publishes.
    for (const QString& line : apitest::MessageCapture::lines()) {
        // A binding that uses an unknown name doesn't stop the window from loading; QML only logs
        // a ReferenceError such as "APP is not defined", so the log has to be searched.
        for (const char* name : {"APP", "userActions", "systemActions", "BUILD_VERSION", "maximumTouchPoints",
                                 "ScreenEnum", "ServerApplicationStatusEnum", "AmplifierRackSlotStateEnum"})
            EXPECT_FALSE(line.contains(QString::fromLatin1(name) + QStringLiteral(" is not defined")))
                << line.toStdString();
    }
}

TEST(ClientStartup, AnEndpointGivenAfterExecIsNeverUsed)
{
    testsupport::Router router;
    ClientArguments run({"vesk", "/home/u/x.vesk"});
    // The null endpoint makes `runClient` set none before `exec()`. The file argument and the
    // switch to the rack would both cause requests, so silence at the router shows that the late
    // endpoint had no effect.
    runClient(run, QString(), [&](pelko::client::GuiApplication& client, QQmlEngine* engine) {
        client.setHuxEndpoint(router.endpoint);
        switchToRack(engine);
        EXPECT_TRUE(router.receive(1000).empty());
    });
}
