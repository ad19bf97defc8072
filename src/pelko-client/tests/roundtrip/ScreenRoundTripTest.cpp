// The product client as the launcher starts it, against a ROUTER the test binds in the
// server's place: a click on an operate or control-group screen goes through the real user
// actions and handlers and leaves as the request the server would get.

#include "ApiTestSupport.h"
#include "ClientWindow.h"
#include "app/QtPrinters.h"

#include <pelko-client/GuiApplication.h>
#include <pelko-client/app/AppConstants.h>

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using pelko::client::AppConstants;
namespace fbs = pelko::server::fbs;
using namespace clientwindow;

// Plays the server: answers what must be answered, hands out events and reads requests.
struct Server {
    // The test's end of the connection; the client is pointed at its router's endpoint in
    // runClient().
    apitest::Peer peer;
    // The client's address on the ROUTER socket, empty until its first request has been read.
    // Events cannot be directed to the client before that.
    std::string identity;
    std::vector<apitest::SeenRequest> seen;

    // The next request that matches, while the client's events go on being processed.
    std::optional<apitest::SeenRequest> waitFor(const std::function<bool(const apitest::SeenRequest&)>& match,
                                                int timeoutMs = 5000)
    {
        // Requests that do not match are taken off the queue and not offered again, so a later
        // call cannot find them. Wait for requests in the order the client sends them.
        std::optional<apitest::SeenRequest> found;
        testsupport::processUntil(
            [&] {
                // Reads on until no request is ready, then returns false so that the client's
                // events get their turn.
                while (auto r = peer.next(20)) {
                    if (identity.empty())
                        identity = r->identity;
                    seen.push_back(*r);
                    if (match(*r)) {
                        // Stops at the first match and leaves whatever follows it for the next
                        // call.
                        found = r;
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        // Empty when the time ran out, which one test relies on to show that nothing was sent.
        return found;
    }
    void changed(const QString& resource, const QUuid& id, const QByteArray& payload)
    {
        // Needs the identity, so at least one waitFor() must have read a request first;
        // loadedProject() sees to that.
        peer.event(identity, int(quibel::common::HuxEventType::CHANGED), resource, id, 1, payload);
    }
    // The server's project loaded and running, as the client has taken it.
    void loadedProject(QQmlEngine* engine)
    {
        // Any request will do: it is read for the client's identity, without which the event below
        // has no receiver.
        ASSERT_TRUE(waitFor([](const apitest::SeenRequest&) { return true; }));
        auto p = quibel::server::fbs::ApplicationStateQBean::create();
        const QUuid id = QUuid::createUuid();
        p->setId(id);
        p->setState(5);
        p->setProjectName(QStringLiteral("Show"));
        changed(AppConstants::RESOURCE_APPLICATION, id, p->toByteArray());
        // Seen as QML sees it, through a proxy of the application state.
        QQmlComponent component(engine);
        component.setData("import QuibelClient.ModelQmlBridge 1.0\nQbEntityProxy { entityAlias: \"ApplicationState\" }",
                          QUrl(QStringLiteral("qrc:/ScreenRoundTrip.qml")));
        // create() hands the object to its caller, so the proxy is deleted when this function
        // ends.
        std::unique_ptr<QObject> proxy(component.create());
        ASSERT_TRUE(proxy) << component.errorString().toStdString();
        // The event is only sent at this point, not yet taken in. Waiting for the title set above
        // lets the tests go on from a client that knows its project.
        ASSERT_TRUE(testsupport::processUntil([&] {
            auto* state = proxy->property("data").value<QObject*>();
            return state && state->property("projectTitle").toString() == QStringLiteral("Show");
        }));
    }
};

// Holds the ids that tie the three events together: event() names the fader and the meter, and
// faderEvent() and meterEvent() carry those same ids. Each Group gets fresh random ids.
struct Group {
    QUuid id = QUuid::createUuid(), fader = QUuid::createUuid(), vu = QUuid::createUuid();

    QByteArray event() const
    {
        auto p = fbs::ControlGroupQBean::create();
        p->setId(id);
        p->setIndex(1);
        p->setLabel(QStringLiteral("Front"));
        p->setFader(fader);
        p->setVu(vu);
        // These ids and the selected one are only references; no event for what they name is sent
        // in these tests.
        p->setDelay(QUuid::createUuid());
        p->setPeq(QUuid::createUuid());
        p->setGeq(QUuid::createUuid());
        p->setSelected({QUuid::createUuid()});
        return p->toByteArray();
    }
    QByteArray faderEvent(double gain) const
    {
        auto p = fbs::RelativeFaderQBean::create();
        p->setId(fader);
        p->setGain(gain);
        // The fader starts unmuted, so a click on mute has to send true.
        p->setMute(false);
        return p->toByteArray();
    }
    QByteArray meterEvent() const
    {
        auto p = fbs::VuQBean::create();
        p->setId(vu);
        p->setInput(-30.0);
        return p->toByteArray();
    }
};

// Gives null when the payload does not verify as this bean. The tests use that inside their
// predicates to tell a change, which carries a bean, from a plain read of the same entity.
template <typename Bean>
QSharedPointer<Bean> decode(const apitest::SeenRequest& request)
{
    if (!Bean::verify(request.payload))
        return {};
    return Bean::create(reinterpret_cast<const std::uint8_t*>(request.payload.constData()));
}

// Runs the client's own event loop and calls check from inside it once the main window and the
// user actions are there. The check therefore works in a nested loop, through processUntil(), and
// the client is told to exit when it returns.
void runClient(Server& server, const std::function<void(QQmlEngine*, QQuickWindow*, QObject* userActions)>& check)
{
    // Declared before the client, so the storage behind argc and argv outlives it.
    ClientArguments run;
    pelko::client::GuiApplication client(run.argc, run.argv.data());
    client.setHuxEndpoint(server.peer.router.endpoint);
    bool checked = false;
    // With a zero delay this fires once exec() below is processing events.
    QTimer::singleShot(0, [&] {
        // The main window shows once its first frame is made.
        testsupport::processUntil([] { return mainWindow() != nullptr; }, 10000);
        QQuickWindow* window = mainWindow();
        // Not fatal on purpose: an ASSERT would return from this lambda before client.exit(), and
        // exec() would go on running.
        EXPECT_TRUE(window);
        QQmlEngine* engine = window ? qmlEngine(static_cast<QObject*>(window->contentItem())) : nullptr;
        QObject* actions = engine ? engine->rootContext()->contextProperty(QStringLiteral("userActions")).value<QObject*>()
                                  : nullptr;
        EXPECT_TRUE(actions);
        if (window && actions) {
            window->requestActivate();
            // A fatal assertion inside check leaves only check itself, so the exit below is still
            // reached.
            check(engine, window, actions);
        }
        // Tells a finished check apart from a client that quit early, for which exec() could
        // return 0 as well.
        checked = true;
        client.exit();
    });
    EXPECT_EQ(client.exec(), 0);
    EXPECT_TRUE(checked);
}

// The target must be the id in QUuid's lower-case form without braces; the comparison is
// case-sensitive.
bool is(const apitest::SeenRequest& r, const QString& resource, const QUuid& target)
{
    return r.resource == resource && r.target == target.toString(QUuid::WithoutBraces);
}

// The operate screen with the group's strip, its fader at gain; null when it did not show.
QQuickItem* operateStrip(Server& server, const Group& group, QQuickWindow* window, QObject* actions, double gain)
{
    if (!QMetaObject::invokeMethod(actions, "switchToOperateScreen"))
        return nullptr;
    // The count of control groups is a request the screen waits for.
    const auto count = server.waitFor([](const apitest::SeenRequest& r) {
        // A request with a null uuid is passed over, because the one taken here is answered below.
        return r.resource == AppConstants::RESOURCE_CONTROLGROUP && !r.uuid.isNull();
    });
    if (!count)
        return nullptr;
    auto ids = fbs::ControlGroupsQBean::create();
    ids->setIds({group.id});
    // The answer names the one group; the events after it supply the group itself and then the
    // fader and meter it refers to.
    server.peer.respond(*count, 200, 1, ids->toByteArray());
    server.changed(AppConstants::RESOURCE_CONTROLGROUP, group.id, group.event());
    server.changed(AppConstants::RESOURCE_RELATIVEFADER, group.fader, group.faderEvent(gain));
    server.changed(AppConstants::RESOURCE_VU, group.vu, group.meterEvent());
    QQuickItem* strip = nullptr;
    testsupport::processUntil([&] {
        // Looked up anew on each pass, as the strip may not exist until the events have been
        // processed.
        strip = byKey(window->contentItem(), QStringLiteral("controlGroup_0"));
        // Label and gain come from different events, so both are awaited. Comparing the gain
        // exactly works because the tests use values such as -3.0 and -20.0, which a float or a
        // double holds without rounding.
        return strip && strip->property("label").toString() == QStringLiteral("Front")
               && strip->property("gain").toDouble() == gain;
    });
    // The wait may have run out with a strip found but its gain still different, so the gain is
    // tested once more.
    return strip && strip->property("gain").toDouble() == gain ? strip : nullptr;
}

} // namespace

TEST(ScreenRoundTrip, MuteOnAStripSendsTheRelativeFadersMute)
{
    apitest::MessageCapture quiet;
    // Server and group live outside the callback, so they outlast the client that runClient()
    // creates and destroys.
    Server server;
    const Group group;
    runClient(server, [&](QQmlEngine* engine, QQuickWindow* window, QObject* actions) {
        server.loadedProject(engine);
        QQuickItem* strip = operateStrip(server, group, window, actions, -3.0);
        ASSERT_TRUE(strip) << "the strip shows";
        // Searched from the strip and not from the window, so it is this strip's button that is
        // found.
        QQuickItem* mute = byKey(strip, QStringLiteral("mute"));
        ASSERT_TRUE(mute);
        click(window, mute);
        // Reads of the fader go before; the change is the one that carries a fader.
        const auto sent = server.waitFor([&](const apitest::SeenRequest& r) {
            return is(r, AppConstants::RESOURCE_RELATIVEFADER, group.fader) && decode<fbs::RelativeFaderQBean>(r);
        });
        ASSERT_TRUE(sent);
        const auto bean = decode<fbs::RelativeFaderQBean>(*sent);
        ASSERT_TRUE(bean);
        // Presence is checked apart from the value, to show that the request really carries the
        // mute field.
        EXPECT_TRUE(bean->hasMute());
        EXPECT_TRUE(bean->getMute());
    });
}

// While a save holds the user back, what another client changes still reaches the screen; the
// user's own clicks wait for the save.
TEST(ScreenRoundTrip, AChangeByAnotherClientDuringASaveShows)
{
    apitest::MessageCapture quiet;
    Server server;
    const Group group;
    runClient(server, [&](QQmlEngine* engine, QQuickWindow* window, QObject* actions) {
        server.loadedProject(engine);
        QQuickItem* strip = operateStrip(server, group, window, actions, -20.0);
        ASSERT_TRUE(strip) << "the strip shows the fader";

        const QString file = QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("during-save.vesk"))).toString();
        ASSERT_TRUE(QMetaObject::invokeMethod(actions, "saveProjectAs", Q_ARG(QString, file), Q_ARG(bool, false),
                                              Q_ARG(bool, false)));
        const auto save = server.waitFor(
            [](const apitest::SeenRequest& r) { return r.target == QStringLiteral("/projectSave"); });
        // The request is kept for the answer at the end; until then the save stays open.
        ASSERT_TRUE(save);
        // The save is not answered yet: another client's fader move arrives.
        server.changed(AppConstants::RESOURCE_RELATIVEFADER, group.fader, group.faderEvent(-3.0));
        EXPECT_TRUE(testsupport::processUntil([&] { return strip->property("gain").toDouble() == -3.0; }))
            << "the screen still shows " << strip->property("gain").toDouble();
        // The user's own mute is held back until the save is over.
        QQuickItem* mute = byKey(strip, QStringLiteral("mute"));
        ASSERT_TRUE(mute);
        click(window, mute);
        // Passing means waiting out the full time, hence a limit of 500 in place of the default
        // 5000.
        EXPECT_FALSE(server.waitFor(
            [&](const apitest::SeenRequest& r) {
                return is(r, AppConstants::RESOURCE_RELATIVEFADER, group.fader) && decode<fbs::RelativeFaderQBean>(r);
            },
            500))
            << "a click went out during the save";
        server.peer.respond(*save, 200, 0, QByteArray());
    });
}

TEST(ScreenRoundTrip, ASwatchSendsTheGroupsColourKey)
{
    apitest::MessageCapture quiet;
    Server server;
    const Group group;
    runClient(server, [&](QQmlEngine* engine, QQuickWindow* window, QObject* actions) {
        server.loadedProject(engine);
        ASSERT_TRUE(QMetaObject::invokeMethod(actions, "switchToControlGroupScreen"));
        // Any request for control groups is enough here, and it is not answered: the event that
        // follows brings the group.
        ASSERT_TRUE(server.waitFor([](const apitest::SeenRequest& r) { return r.resource == AppConstants::RESOURCE_CONTROLGROUP; }));
        server.changed(AppConstants::RESOURCE_CONTROLGROUP, group.id, group.event());
        QQuickItem* cell = nullptr;
        ASSERT_TRUE(testsupport::processUntil([&] {
            cell = byKey(window->contentItem(), QStringLiteral("color_edit"));
            return cell != nullptr;
        })) << "the group is selected";
        QList<QQuickItem*> swatches;
        // The predicate returns false for every item, so findItem() never stops early and visits
        // the whole cell. The swatches are collected on the way, parents before children and
        // siblings in childItems() order.
        findItem(cell, [&](QQuickItem* i) {
            if (i->objectName() == QLatin1String("swatch"))
                swatches << i;
            return false;
        });
        // Fatal, since the click below indexes the list.
        ASSERT_EQ(swatches.size(), 6);
        click(window, swatches[3]);
        const auto sent = server.waitFor([&](const apitest::SeenRequest& r) {
            return is(r, AppConstants::RESOURCE_CONTROLGROUP, group.id) && decode<fbs::ControlGroupQBean>(r);
        });
        ASSERT_TRUE(sent);
        const auto bean = decode<fbs::ControlGroupQBean>(*sent);
        ASSERT_TRUE(bean);
        // The swatch at index 3, the fourth one visited, must send the key numbered 3. A changed
        // order of swatches in the cell would fail here.
        EXPECT_EQ(bean->getColorKey(), AppConstants::KEY_CONTROLGROUP_COLOR_3);
    });
}
