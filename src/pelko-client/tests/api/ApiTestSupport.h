/*
 * Lets a test play the server by hand and see which actions the client makes of what it is sent.
 * Peer reads a request from the ROUTER into a SeenRequest, whose identity and id the test hands
 * back to respond() or event(). The client turns those frames into actions on Peer's dispatcher,
 * where ApiRecorder flattens them into RecordedApiAction values in the order they are handled. A
 * request has to come first, because the ROUTER can address a client only by the identity it has
 * read. MessageCapture stands beside this and keeps Qt's messages in one list shared by the whole
 * process.
 */
#pragma once
// The product's Hux client over a real DEALER to a ROUTER the test binds and plays the server
// with; a handler of every event and response action that records what it was given; Qt's
// messages captured.

#include "TestSupport.h"

#include <pelko-client/app/Api.h>
#include <pelko-client/app/ApiActions.h>

#include <quibelclient-action/ActionDispatcher.h>
#include <quibelclient-hux/HuxClient.h>

#include <QStringList>

#include <optional>
#include <vector>

namespace apitest {

// Holds copies, so a test can look at them after the action and its message are gone. The fields
// tied to one payload type keep their defaults for other actions and when no payload was decoded.
struct RecordedApiAction {
    QString name;
    QUuid entityId;
    bool payload = false;
    std::optional<std::uint16_t> status; // set when the action came from a response
    std::uint8_t hasData = 0;
    QString projectPath; // of a ProjectChangedAction's payload
    int gain = 0;        // of a PEQFilterPoint payload, rounded, to tell two changes apart
    QList<QUuid> ids;    // of an application-state index answer
    QString projectName; // of an application-state payload
};

// The leading comma continues the base list after ActionHandlerBase. For ProjectChanged it expands
// to ", public quibel::client::ActionHandler<pelko::client::ProjectChangedAction>"; further
// arguments of the list entry are ignored.
#define APITEST_HANDLER_BASE(Name, ...) , public quibel::client::ActionHandler<pelko::client::Name##Action>
#define APITEST_HANDLE(Name, ...)                                                              \
    void handle(const pelko::client::Name##Action& action) override { record(action); }

// Bases and overrides both come from PELKO_API_ACTIONS, so an action added to that list is
// recorded without a change here.
class ApiRecorder : public virtual quibel::client::ActionHandlerBase PELKO_API_ACTIONS(APITEST_HANDLER_BASE) {
public:
    PELKO_API_ACTIONS(APITEST_HANDLE)
    std::vector<RecordedApiAction> records;

private:
    // A template, because the static action type decides which payload getters may be compiled:
    // the if constexpr branches for other types are discarded.
    template <typename A>
    void record(const A& action)
    {
        RecordedApiAction r;
        r.name = action.name();
        r.entityId = action.entityId();
        r.payload = action.payload() != nullptr;
        // The message's dynamic type tells a response from an event. With neither, or with no
        // message, status stays empty and hasData stays 0.
        if (auto* message = action.message()) {
            if (auto* response = dynamic_cast<quibel::client::HuxResponse*>(message)) {
                r.status = response->status;
                r.hasData = response->hasData;
            } else if (auto* event = dynamic_cast<quibel::client::HuxEvent*>(message)) {
                r.hasData = event->hasData;
            }
        }
        if constexpr (std::is_same_v<A, pelko::client::ProjectChangedAction>) {
            if (action.payload())
                r.projectPath = action.payload()->getPath();
        }
        // Chosen by payload type rather than by action, so it holds for whichever actions carry
        // that payload.
        if constexpr (std::is_same_v<typename A::PayloadType, pelko::server::fbs::PEQFilterPointQBean>) {
            if (action.payload())
                r.gain = qRound(action.payload()->getGain());
        }
        if constexpr (std::is_same_v<typename A::PayloadType, quibel::server::fbs::ApplicationStatesQBean>) {
            if (action.payload())
                r.ids = action.payload()->getIds();
        }
        if constexpr (std::is_same_v<typename A::PayloadType, quibel::server::fbs::ApplicationStateQBean>) {
            if (action.payload())
                r.projectName = action.payload()->getProjectName();
        }
        records.push_back(r);
    }
};

#undef APITEST_HANDLER_BASE
#undef APITEST_HANDLE

// Collects every Qt message while it lives.
class MessageCapture {
public:
    // Empties the shared list, so captures must not overlap: a second one would wipe the lines of
    // the first.
    MessageCapture()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(&MessageCapture::handler);
    }
    ~MessageCapture() { qInstallMessageHandler(m_previous); }
    // Static because Qt takes a plain function as message handler, which has no object to store
    // into.
    static QStringList& lines()
    {
        static QStringList all;
        return all;
    }
    static QStringList matching(QtMsgType type)
    {
        QStringList out;
        // Lines are stored as type number, colon, text. QtWarningMsg is 1, so "1:bad" matches and
        // mid(2) returns "bad". This relies on Qt's message types being single digits.
        for (const QString& line : lines())
            if (line.startsWith(QString::number(type) + ":"))
                out << line.mid(2);
        return out;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        lines() << QString::number(type) + ":" + text;
    }
    QtMessageHandler m_previous = nullptr;
};

// A request as the ROUTER read it: identity, then version, type, method, id, resource, target,
// data flag, payload.
struct SeenRequest {
    std::string identity;
    int method = 0;
    QUuid uuid;
    QString resource;
    QString target;
    int hasData = -1;
    QByteArray payload;
};

// Gives nullopt unless there are nine frames with version 2, type 1 and a 16-byte id, so a test's
// check on the result also checks this framing. An empty method or flag frame reads as 0.
inline std::optional<SeenRequest> parseRequest(const testsupport::Frames& frames)
{
    if (frames.size() != 9 || frames[1] != "\x02" || frames[2] != "\x01" || frames[4].size() != 16)
        return std::nullopt;
    SeenRequest r;
    r.identity = frames[0];
    // The cast keeps bytes above 127 positive: 0xC8 becomes 200, where a signed char would give
    // -56.
    r.method = static_cast<unsigned char>(frames[3][0]);
    r.uuid = QUuid::fromRfc4122(QByteArray::fromStdString(frames[4]));
    r.resource = QString::fromStdString(frames[5]);
    r.target = QString::fromStdString(frames[6]);
    r.hasData = static_cast<unsigned char>(frames[7][0]);
    r.payload = QByteArray::fromStdString(frames[8]);
    return r;
}

struct Peer {
    testsupport::Router router;
    quibel::client::ActionDispatcher dispatcher;
    ApiRecorder recorder;

    Peer() { dispatcher.registerHandler(&recorder); }
    ~Peer() { dispatcher.deregisterHandler(&recorder); }

    std::optional<SeenRequest> next(int timeoutMs = 5000) { return parseRequest(router.receive(timeoutMs)); }

    void respond(const SeenRequest& to, std::uint16_t status, int hasData, const QByteArray& payload)
    {
        // The status travels as two bytes, low byte first: 403 is 0x0193 and goes out as 0x93
        // 0x01, 200 as 0xC8 0x00. The brace list keeps that zero byte.
        const std::string statusBytes{static_cast<char>(status & 0xff), static_cast<char>(status >> 8)};
        router.send(to.identity, {"\x02", "\x02", testsupport::uuidBytes(to.uuid), statusBytes,
                                  std::string(1, static_cast<char>(hasData)), payload.toStdString()});
    }
    void event(const std::string& identity, int eventType, const QString& resource, const QUuid& entity,
               int hasData, const QByteArray& payload)
    {
        // Type 3 marks an event. It carries no request id, just the event type, the resource and
        // the entity's own id.
        router.send(identity, {"\x02", "\x03", std::string(1, static_cast<char>(eventType)), resource.toStdString(),
                               testsupport::uuidBytes(entity), std::string(1, static_cast<char>(hasData)),
                               payload.toStdString()});
    }
};

} // namespace apitest
