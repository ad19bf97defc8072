// The automation bridge over its real socket: who may connect, and what it answers about a
// small scene.

#include "automation/AutomationBridge.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QDir>
#include <QTemporaryDir>

#include <cstring>

#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using pelko::client::automation::AutomationBridge;

namespace {

// Non-blocking because the bridge runs on this same thread: a blocking read would stop the event
// loop that has to produce the answer. The connect succeeds once the listening socket has queued
// it, before the bridge accepts. The caller closes the descriptor; -1 means nobody listens at the
// path.
int connectTo(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    std::memcpy(address.sun_path, name.constData(), static_cast<size_t>(name.size()) + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends one line and runs the event loop until the answer line is in.
QJsonObject ask(int fd, const QByteArray& line)
{
    const QByteArray out = line + '\n';
    EXPECT_EQ(::write(fd, out.constData(), static_cast<size_t>(out.size())), out.size());
    QByteArray in;
    QElapsedTimer timer;
    timer.start();
    // Ends at the first newline or after five seconds, so a bridge that stays silent fails the
    // test instead of hanging it.
    while (!in.contains('\n') && timer.elapsed() < 5000) {
        // Gives the bridge its turn to accept, read and write; without this call no answer could
        // ever arrive.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        char buf[4096];
        // With nothing to read yet this returns -1, which is no failure here: the loop goes round
        // again.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0)
            in.append(buf, static_cast<int>(n));
    }
    // If nothing came in time the result is an empty object, in which "ok" and "found" read as
    // false.
    return QJsonDocument::fromJson(in.left(in.indexOf('\n'))).object();
}

class AutomationBridgeTest : public ::testing::Test {
protected:
    // An ASSERT that fails in SetUp keeps the test body from running. The folder and what is left
    // in it go when the fixture is destroyed, so the tests do not meet each other's sockets.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("bridge.sock"));
    }
    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(AutomationBridgeTest, SocketIsTheUsersAloneAndNothingElseIsReplaced)
{
    // A file of another kind at the path stays as it is, and the bridge stays off.
    {
        std::ofstream(path.toStdString()) << "keep";
    }
    QObject owner;
    EXPECT_EQ(AutomationBridge::listen(path, &owner), nullptr);
    std::string kept;
    std::ifstream(path.toStdString()) >> kept;
    EXPECT_EQ(kept, "keep");
    ::unlink(path.toLocal8Bit().constData());

    auto* bridge = AutomationBridge::listen(path, &owner);
    ASSERT_NE(bridge, nullptr);
    struct stat info {};
    // lstat looks at the entry itself and would not follow a link to a socket elsewhere.
    ASSERT_EQ(::lstat(path.toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask drops the file type bits; 0600 leaves reading and writing to the owner and nothing
    // to group or others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Nothing of the private folder it was bound in is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);

    // A socket left behind by an earlier run is taken over; the bridge removes it when it goes.
    delete bridge;
    EXPECT_NE(::access(path.toLocal8Bit().constData(), F_OK), 0);
    bridge = AutomationBridge::listen(path, &owner);
    ASSERT_NE(bridge, nullptr);
    // The first bridge still exists, so the path already holds a socket. The second listen must
    // succeed all the same, and the connection made next has to get an answer.
    auto* again = AutomationBridge::listen(path, &owner);
    ASSERT_NE(again, nullptr);
    const int fd = connectTo(path);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(ask(fd, R"({"cmd":"windows","id":7})").value("ok").toBool());
    ::close(fd);
}

TEST_F(AutomationBridgeTest, FindsReadsAndRefusesOverTheSocket)
{
    QQmlApplicationEngine engine;
    // The nested offsets, the untitled Text, the dotted holder and the invisible item each serve a
    // request further down; changing a number or key here changes the expected answers there.
    engine.loadData(R"(
        import QtQuick 2.9
        import QtQuick.Window 2.2
        Window {
            title: "Bridge Scene"
            visible: true
            width: 300; height: 200
            Item {
                readonly property string test_key: "outer"
                x: 10; y: 20; width: 100; height: 50
                Item {
                    readonly property string test_key: "inner"
                    readonly property string test_screen: "home"
                    property QtObject holder: QtObject { property int depth: 3 }
                    objectName: "innerItem"
                    x: 5; y: 6; width: 40; height: 30
                    property int slot: 1
                }
                Text { text: "Hello"; x: 50 }
                Item { readonly property string test_key: "hidden"; visible: false }
            }
        })");
    // A mistake in the QML text would leave no root object, and each request below would then fail
    // for the wrong reason.
    ASSERT_EQ(engine.rootObjects().size(), 1);
    QObject owner;
    ASSERT_NE(AutomationBridge::listen(path, &owner), nullptr);
    const int fd = connectTo(path);
    ASSERT_GE(fd, 0);

    const QJsonObject inner = ask(fd, R"({"cmd":"find","path":"outer/inner","id":"a"})");
    EXPECT_TRUE(inner.value("found").toBool());
    EXPECT_EQ(inner.value("id").toString(), "a");
    // The rectangle is in window coordinates: 10 + 5 and 20 + 6 give 15, 26, and the size stays 40
    // by 30.
    EXPECT_EQ(inner.value("rect").toVariant().toList(), (QVariantList{15, 26, 40, 30}));
    EXPECT_EQ(inner.value("window").toString(), "Bridge Scene");

    // Each kind of selector, alone and in steps; a dotted property goes through an object.
    EXPECT_EQ(ask(fd, R"({"cmd":"read","screen":"home","property":"holder.depth"})").value("value").toInt(), 3);
    EXPECT_EQ(ask(fd, R"({"cmd":"read","objectName":"innerItem","property":"slot"})").value("value").toInt(), 1);
    EXPECT_TRUE(ask(fd, R"({"cmd":"find","path":"outer","label":"Hello"})").value("found").toBool());
    // Part of the window title is enough: "Bridge" matches "Bridge Scene". The "with" object
    // selects by property values, here the slot of 1 on the inner item.
    EXPECT_TRUE(ask(fd, R"({"cmd":"find","window":"Bridge","with":{"slot":1}})").value("found").toBool());
    EXPECT_FALSE(ask(fd, R"({"cmd":"find","window":"Other","with":{"slot":1}})").value("found").toBool());
    EXPECT_FALSE(ask(fd, R"({"cmd":"find","with":{"slot":2}})").value("found").toBool());
    // A property the item lacks is reported as not defined, so a caller can tell it from one with
    // an empty value.
    EXPECT_TRUE(ask(fd, R"({"cmd":"read","path":"outer","property":"nothing"})").value("defined") == false);
    // Hidden items count only when asked for.
    EXPECT_FALSE(ask(fd, R"({"cmd":"find","path":"outer/hidden"})").value("found").toBool());
    EXPECT_TRUE(ask(fd, R"({"cmd":"find","path":"outer/hidden","hidden":true})").value("found").toBool());

    // Bad requests get an error and leave the connection open.
    EXPECT_FALSE(ask(fd, "not json").value("ok").toBool());
    EXPECT_FALSE(ask(fd, R"({"cmd":"click"})").value("ok").toBool());
    // A find without a selector matches nothing rather than the first item.
    EXPECT_FALSE(ask(fd, R"({"cmd":"find"})").value("found").toBool());
    EXPECT_TRUE(ask(fd, R"({"cmd":"windows"})").value("ok").toBool());
    ::close(fd);
}

int main(int argc, char** argv)
{
    // Created before the tests run, because the QML window and the event loop in ask() both need
    // the application object.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
