// The client's reading of the server's messages, both frame layouts: responses and events on
// the DEALER transport (version 2), events on the SUB socket and replies on the REQ socket of
// the PUSH/REQ/SUB transport (version 1). The input is one message the server sends: options
// byte (bit 0 interrupts the transport's receives, bits 1-2 pick the path), then the frames.
// What must hold: a whole message is delivered once with the fields as sent, a broken one
// as nothing (version 2) or as one empty message (version 1), and a message sent after it
// still arrives intact: every read ends on a message boundary and the transport lives on.

#include "HuxFuzzSupport.h"

#include <quibelclient-hux/HuxZmqDealerStrategy.h>
#include <quibelclient-hux/HuxZmqPushPullStrategy.h>

#include <quibelserver-hux/HuxFrames.h>

#include <QtGlobal>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <thread>
#include <mutex>

using namespace vesk::fuzz;
using quibel::client::HuxEvent;
using quibel::client::HuxResponse;

namespace {

// The values are what the target computes from the options byte, and pathOption() shifts them back
// into place.
enum Path { DealerPath = 0, SubscriberPath = 1, RequestPath = 2 };

// What the transport's callbacks delivered, in order.
class Inbox {
public:
    // One of the two pointers is set, depending on which callback made the item; the checks tell
    // responses from events by that.
    struct Item {
        QSharedPointer<HuxResponse> response;
        QSharedPointer<HuxEvent> event;
    };

    void add(Item item)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_items.push_back(std::move(item));
        m_changed.notify_all();
    }
    // Everything up to and including the first item `last` accepts; fails after the time-out.
    std::vector<Item> takeThrough(const std::function<bool(const Item&)>& last)
    {
        // The lock is held while `last` runs, so the predicate must not call back into the inbox.
        // Items behind the accepted one stay queued for the next call.
        std::unique_lock<std::mutex> lock(m_mutex);
        std::vector<Item> taken;
        // One deadline for the whole call: items that `last` turns down do not extend it.
        const auto deadline = std::chrono::steady_clock::now() + HuxAnswerTimeout;
        for (;;) {
            while (!m_items.empty()) {
                taken.push_back(std::move(m_items.front()));
                m_items.pop_front();
                if (last(taken.back()))
                    return taken;
            }
            // An item can arrive just as the wait times out, so the call fails only if the queue
            // is empty as well.
            if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && m_items.empty())
                fail("the client transport stopped delivering");
        }
    }
    // What arrived within the wait, without failing.
    std::vector<Item> takeWithin(std::chrono::milliseconds wait)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Returns as soon as something is queued, not after the full wait; a wait of zero just
        // empties the queue.
        m_changed.wait_for(lock, wait, [this] { return !m_items.empty(); });
        std::vector<Item> taken(std::make_move_iterator(m_items.begin()), std::make_move_iterator(m_items.end()));
        m_items.clear();
        return taken;
    }
    // The callback keeps a bare pointer to this inbox, so the inbox has to outlive the client it
    // is given to. The peers below declare it before their client for that reason.
    quibel::client::IHuxClientStrategy::ResponseCallback responses()
    {
        return [this](QSharedPointer<HuxResponse> r) { add({std::move(r), {}}); };
    }
    quibel::client::IHuxClientStrategy::EventCallback events()
    {
        return [this](QSharedPointer<HuxEvent> e) { add({{}, std::move(e)}); };
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Inbox::Item> m_items;
};

std::string boundEndpoint(zmq::socket_t& socket)
{
    // Without linger 0, closing the context could block on messages that were never delivered. The
    // wildcard port lets the system pick a free one, and last_endpoint tells which it was.
    socket.set(zmq::sockopt::linger, 0);
    socket.bind("tcp://127.0.0.1:*");
    return socket.get(zmq::sockopt::last_endpoint);
}

// Reads 16 bytes whatever the string's size, so callers check the frame length first.
QUuid uuidOf(const std::string& bytes)
{
    return QUuid::fromRfc4122(QByteArray(bytes.data(), 16));
}

QString text(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
}

// Low byte first: c8 00 gives 200. The casts to an unsigned byte matter where char is signed,
// since 0xc8 would otherwise extend to 0xffc8. The caller has checked that there are two bytes.
std::uint16_t status(const std::string& bytes)
{
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[0]) | (static_cast<std::uint8_t>(bytes[1]) << 8));
}

bool sameResponse(const HuxResponse& a, const HuxResponse& b)
{
    return a.uuid == b.uuid && a.status == b.status && a.hasData == b.hasData && a.payload == b.payload;
}

// The id is compared on both versions. Version 2 frames carry none, so there the expected id stays
// empty and the delivered one must be empty too.
bool sameEvent(const HuxEvent& a, const HuxEvent& b)
{
    return a.eventType == b.eventType && a.resource == b.resource && a.id == b.id && a.uuid == b.uuid
        && a.hasData == b.hasData && a.payload == b.payload;
}

// What a message means by its frame sizes: `whole` when nothing follows the last field,
// `readable` when the fields are all there (the reader may drop what follows them).
struct Expected {
    // The defaults describe a broken message; the expected... functions change them only when the
    // frame sizes fit.
    bool readable = false;
    bool whole = false;
    HuxResponse response;
    HuxEvent event;
    bool isEvent = false;
};

// Works on the frames as the client sees them, without the ROUTER's identity. The first frame must
// be one byte, but its value is not looked at; the second picks the kind, 2 for a response and 3
// for an event. Sizes 1, 1, 16, 2, 1 and a payload with kind 2 make a whole response; a seventh
// frame leaves it readable but no longer whole.
Expected expectedVersion2(const Frames& f)
{
    Expected e;
    if (f.size() < 2 || f[0].size() != 1 || f[1].size() != 1)
        return e;
    if (f[1][0] == 2 && f.size() >= 6 && f[2].size() == 16 && f[3].size() == 2 && f[4].size() == 1) {
        e.readable = true;
        e.whole = f.size() == 6;
        e.response.uuid = uuidOf(f[2]);
        e.response.status = status(f[3]);
        e.response.hasData = static_cast<std::uint8_t>(f[4][0]);
        e.response.payload = QByteArray(f[5].data(), static_cast<int>(f[5].size()));
    } else if (f[1][0] == 3 && f.size() >= 7 && f[2].size() == 1 && f[4].size() == 16 && f[5].size() == 1) {
        // The resource in f[3] and the payload in f[6] may have any length, so their sizes are not
        // part of the test.
        e.readable = e.isEvent = true;
        e.whole = f.size() == 7;
        e.event.eventType = static_cast<std::uint8_t>(f[2][0]);
        e.event.resource = text(f[3]);
        e.event.uuid = uuidOf(f[4]);
        e.event.hasData = static_cast<std::uint8_t>(f[5][0]);
        e.event.payload = QByteArray(f[6].data(), static_cast<int>(f[6].size()));
    }
    return e;
}

Expected expectedEvent1(const Frames& f)
{
    Expected e;
    // Set before the frames are checked, because a broken message on this path is due as an empty
    // event and checkDelivered() has to know which kind to look for.
    e.isEvent = true;
    if (f.size() >= 5 && f[2].size() == 1 && f[3].size() == 1) {
        e.readable = true;
        e.whole = f.size() == 5;
        e.event.resource = text(f[0]);
        e.event.id = text(f[1]);
        e.event.eventType = static_cast<std::uint8_t>(f[2][0]);
        e.event.hasData = static_cast<std::uint8_t>(f[3][0]);
        e.event.payload = QByteArray(f[4].data(), static_cast<int>(f[4].size()));
    }
    return e;
}

// A version 1 reply has no uuid frame, so a readable one is expected under the id of the request
// it answers. A broken one leaves the response at its defaults, without that id.
Expected expectedReply1(const Frames& f, const QUuid& requestId)
{
    Expected e;
    if (f.size() >= 3 && f[0].size() == 2 && f[1].size() == 1) {
        e.readable = true;
        e.whole = f.size() == 3;
        e.response.uuid = requestId;
        e.response.status = status(f[0]);
        e.response.hasData = static_cast<std::uint8_t>(f[1][0]);
        e.response.payload = QByteArray(f[2].data(), static_cast<int>(f[2].size()));
    }
    return e;
}

// Checks what one message turned into. Version 2 drops a broken message; version 1 hands
// on an empty one in its place.
void checkDelivered(const std::vector<Inbox::Item>& items, const Expected& expected, bool emptyWhenBroken)
{
    // Three cases. A whole message is due exactly once. A readable one with extra frames may
    // arrive or not, but if it does its fields must be right. A broken one is due as nothing, or
    // as one empty item when emptyWhenBroken is set: a two-frame version 1 event is not readable,
    // so one default event is expected.
    const bool oneDue = expected.whole || (!expected.readable && emptyWhenBroken);
    const bool noneDue = !expected.readable && !emptyWhenBroken;
    if (noneDue) {
        VESK_FUZZ_CHECK(items.empty(), "a broken message was delivered");
        return;
    }
    // This also covers the case where extra frames make delivery optional: two items for one
    // message are wrong there as well.
    VESK_FUZZ_CHECK(items.size() <= 1, "one message was delivered more than once");
    VESK_FUZZ_CHECK(!oneDue || items.size() == 1, "a message was not delivered");
    if (items.empty())
        return;
    const Inbox::Item& item = items.front();
    VESK_FUZZ_CHECK(expected.isEvent ? bool(item.event) : bool(item.response), "a message came as the wrong kind");
    if (expected.readable) {
        VESK_FUZZ_CHECK(expected.isEvent ? sameEvent(*item.event, expected.event)
                                         : sameResponse(*item.response, expected.response),
                        "a delivered message lost or changed a field");
    } else {
        VESK_FUZZ_CHECK(expected.isEvent ? sameEvent(*item.event, HuxEvent())
                                         : sameResponse(*item.response, HuxResponse()),
                        "a broken message was delivered with fields");
    }
}

void quietQt()
{
    // The handler is process-wide and swallows Qt's messages, under the same variable that keeps
    // the server's log on.
    if (!std::getenv("VESK_FUZZ_LOG"))
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// Exactly 16 characters, because it is sent as the uuid frame and uuidOf() reads 16 bytes of it.
const std::string SentinelId = "0123456789abcdef";

// Version 2: a ROUTER in place of the server.
struct DealerPeer {
    // Members are destroyed in reverse order: the client goes before the inbox its callbacks write
    // to, and the sockets close before their context, which would otherwise wait for them.
    zmq::context_t context{1};
    zmq::socket_t router{context, zmq::socket_type::router};
    Inbox inbox;
    std::unique_ptr<quibel::client::HuxZmqDealerStrategy> client;
    std::string identity;

    DealerPeer()
    {
        sandbox();
        quietQt();
        client = std::make_unique<quibel::client::HuxZmqDealerStrategy>(QString::fromStdString(boundEndpoint(router)));
        // Both callbacks are set before start(), so that nothing can arrive without a receiver.
        client->onReceiveResponse(inbox.responses());
        client->onReceiveEvent(inbox.events());
        client->start();
        // A ROUTER can address a peer only by its identity, which it learns from a message of that
        // peer. The client therefore has to speak first, and the first frame received is the
        // identity kept for run().
        auto hello = QSharedPointer<quibel::client::HuxRequest>::create();
        hello->uuid = QUuid::createUuid();
        hello->resource = "hello";
        client->send(hello);
        const Frames first = receiveFrames(router, HuxAnswerTimeout);
        if (first.empty())
            fail("the client transport sent nothing");
        identity = first[0];
    }
    ~DealerPeer() { client->stop(); }

    void run(const Frames& frames)
    {
        // The ROUTER takes the identity frame off to choose the connection, so the client receives
        // only the frames after it.
        Frames addressed{identity};
        addressed.insert(addressed.end(), frames.begin(), frames.end());
        sendFrames(router, addressed);
        // A known good response goes out right behind the input. Messages on one connection keep
        // their order, so what the inbox holds before the sentinel came from the input. The
        // strings with embedded zeros are built with explicit lengths, since a plain literal would
        // end at the first zero.
        sendFrames(router, {identity, "\x02", "\x02", SentinelId, std::string("\xc8\x00", 2), std::string(1, '\0'),
                            "sentinel"});
        const QUuid sentinel = uuidOf(SentinelId);
        auto items = inbox.takeThrough(
            [&](const Inbox::Item& item) { return item.response && item.response->uuid == sentinel; });
        VESK_FUZZ_CHECK(items.back().response->payload == "sentinel", "the message after the input was misread");
        // Takes the sentinel off, so that checkDelivered() sees only what the input produced.
        items.pop_back();
        checkDelivered(items, expectedVersion2(frames), false);
    }
};

// Version 1: PULL, REP and PUB sockets in place of the server.
struct PushPullPeer {
    zmq::context_t context{1};
    zmq::socket_t pull{context, zmq::socket_type::pull};
    zmq::socket_t rep{context, zmq::socket_type::rep};
    zmq::socket_t pub{context, zmq::socket_type::pub};
    Inbox inbox;
    std::unique_ptr<quibel::client::HuxZmqPushPullStrategy> client;
    // Numbers the sentinel events, so that each run waits for its own and not for one from an
    // earlier run.
    int sequence = 0;

    PushPullPeer()
    {
        sandbox();
        quietQt();
        const QString pushEndpoint = QString::fromStdString(boundEndpoint(pull));
        const QString requestEndpoint = QString::fromStdString(boundEndpoint(rep));
        const QString subscribeEndpoint = QString::fromStdString(boundEndpoint(pub));
        client = std::make_unique<quibel::client::HuxZmqPushPullStrategy>(pushEndpoint, requestEndpoint,
                                                                          subscribeEndpoint);
        client->onReceiveResponse(inbox.responses());
        client->onReceiveEvent(inbox.events());
        client->start();
        // A subscription takes a moment to reach the publisher: publish until one arrives.
        const auto deadline = std::chrono::steady_clock::now() + HuxAnswerTimeout;
        for (;;) {
            // A PUB socket drops what it sends while nobody subscribes, so one event is not
            // enough. The five frames form a valid version 1 event; str_buffer leaves out the
            // closing zero of a literal, so "\x00" is a frame of one zero byte.
            pub.send(zmq::str_buffer("ready"), zmq::send_flags::sndmore);
            pub.send(zmq::str_buffer(""), zmq::send_flags::sndmore);
            pub.send(zmq::str_buffer("\x01"), zmq::send_flags::sndmore);
            pub.send(zmq::str_buffer("\x00"), zmq::send_flags::sndmore);
            pub.send(zmq::str_buffer(""), zmq::send_flags::none);
            if (!inbox.takeWithin(std::chrono::milliseconds(20)).empty())
                break;
            if (std::chrono::steady_clock::now() > deadline)
                fail("the subscription never reached the publisher");
        }
        // Late copies of the start-up event.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Discards them, since a start-up event left in the inbox would be counted as the outcome
        // of the first input.
        inbox.takeWithin(std::chrono::milliseconds(0));
    }
    ~PushPullPeer() { client->stop(); }

    void runEvents(const Frames& frames)
    {
        sendFrames(pub, frames);
        const std::string id = std::to_string(++sequence);
        sendFrames(pub, {"sentinel", id, "\x01", std::string(1, '\0'), ""});
        auto items = inbox.takeThrough([&](const Inbox::Item& item) {
            return item.event && item.event->resource == "sentinel" && item.event->id == QString::fromStdString(id);
        });
        items.pop_back();
        // Stricter than checkDelivered(): on this path a whole message, one with extra frames and
        // a broken one each have to yield exactly one event.
        VESK_FUZZ_CHECK(items.size() == 1, "not one event for the message");
        checkDelivered(items, expectedEvent1(frames), true);
    }

    // Makes the client send a request and takes it off the REP socket, which may send a reply only
    // after it has received a request. The returned id is the one the reply is expected to come
    // back under.
    QUuid ask()
    {
        auto request = QSharedPointer<quibel::client::HuxRequest>::create();
        request->uuid = QUuid::createUuid();
        request->resource = "fuzz";
        client->send(request);
        if (receiveFrames(rep, HuxAnswerTimeout).empty())
            fail("the client sent no request");
        return request->uuid;
    }

    void runReplies(const Frames& frames)
    {
        const QUuid asked = ask();
        sendFrames(rep, frames);
        // Stops at the first response, so a size other than 1 means that events were queued before
        // it.
        const auto replies = inbox.takeThrough([](const Inbox::Item& item) { return bool(item.response); });
        VESK_FUZZ_CHECK(replies.size() == 1, "an event came in answer to a request");
        checkDelivered(replies, expectedReply1(frames, asked), true);
        // The second exchange shows that the REQ side can still ask and be answered after the
        // input's reply. Its answer must come under the new id, which rules out a late copy of the
        // first.
        const QUuid id = ask();
        sendFrames(rep, {std::string("\xc8\x00", 2), std::string(1, '\0'), "sentinel"});
        const auto items = inbox.takeThrough([](const Inbox::Item& item) { return bool(item.response); });
        VESK_FUZZ_CHECK(items.size() == 1 && items[0].response->uuid == id && items[0].response->payload == "sentinel",
                        "the reply after the input was misread");
    }
};

} // namespace

VESK_FUZZ_TARGET(hux_client)
{
    const std::uint8_t options = size > 0 ? data[0] : 0;
    Frames frames = size > 0 ? splitFrames(data + 1, size - 1) : Frames{};
    // A ZeroMQ message has at least one part, so an input without frames is sent as a single empty
    // one.
    if (frames.empty())
        frames.emplace_back();
    // All bits above bit 0 take part: options 4 gives 2, the request path, while 6 gives 3 % 3 =
    // 0, the dealer path again, and 8 gives 4 % 3 = 1, the subscriber path.
    switch ((options >> 1) % 3) {
    case DealerPath: {
        // Static, so one connection serves all inputs of this path and must survive each of them.
        // It stands before the Interruptions object, so the peer's start-up is finished when that
        // is made.
        static DealerPeer peer;
        const Interruptions interruptions(options);
        peer.run(frames);
        interruptions.check();
        break;
    }
    case SubscriberPath: {
        static PushPullPeer peer;
        const Interruptions interruptions(options);
        peer.runEvents(frames);
        interruptions.check();
        break;
    }
    default: {
        // A peer of its own, apart from the subscriber path's, so that events and replies of the
        // two paths never share an inbox.
        static PushPullPeer peer;
        const Interruptions interruptions(options);
        peer.runReplies(frames);
        interruptions.check();
        break;
    }
    }
    return 0;
}

namespace {

// The reverse of the target's decoding: RequestPath becomes 4, and (4 >> 1) % 3 is 2 again. Bit 0
// stays clear, so the seeds run without interruptions.
std::uint8_t pathOption(Path path)
{
    return static_cast<std::uint8_t>(path << 1);
}

// The server's writers put the peer's identity first; the client never sees it.
Frames withoutIdentity(Frames frames)
{
    frames.erase(frames.begin());
    return frames;
}

boost::uuids::uuid serverUuid(const char* bytes)
{
    boost::uuids::uuid id{};
    // Copies 16 bytes, so the literal needs 15 characters at least; with 15, as in the event's id
    // below, the closing zero is the last byte.
    std::memcpy(id.data, bytes, 16);
    return id;
}

} // namespace

VESK_FUZZ_SEEDS(hux_client)
{
    auto response = std::make_shared<quibel::server::HuxResponse>();
    response->identity = "peer";
    response->uuid = serverUuid("response-uuid-16");
    response->status = 200;
    response->hasData = 1;
    response->payload = {0x0c, 0, 0, 0, 1, 2, 3, 4};
    // The frames come from the server's own writer, so the seed follows the layout the server
    // really sends.
    const Frames responseFrames =
        withoutIdentity(capture([&](zmq::socket_t& s) { quibel::server::sendResponse(s, response); }));
    auto event = std::make_shared<quibel::server::HuxEvent>();
    event->eventType = 1;
    event->resource = "quibel::server::ApplicationState";
    event->uuid = serverUuid("event-uuid-16by");
    event->hasData = 1;
    const Frames eventFrames =
        withoutIdentity(capture([&](zmq::socket_t& s) { quibel::server::sendEvent(s, event, "peer"); }));
    Frames cutResponse = responseFrames;
    // Four frames are fewer than the six a response needs, so the client has to drop this one and
    // still read the sentinel.
    cutResponse.resize(4);
    Frames longerEvent = eventFrames;
    // Adds a frame behind the last field, for the case where fields can be read although the
    // message is not whole.
    longerEvent.push_back("after the payload");

    // No writer of ours speaks version 1 (the system's server has only version 2): the
    // layout is written here, field by field.
    const Frames event1 = {"quibel::server::Notification", "{11111111-2222-3333-4444-555555555555}", "\x03",
                           "\x01", "payload"};
    const Frames reply1 = {std::string("\xc8\x00", 2), "\x01", "payload"};
    Frames cutEvent1 = event1;
    // Two frames instead of five: due as one empty event.
    cutEvent1.resize(2);
    // The status frame has one byte where two are needed, so one empty response is due.
    const Frames badReply1 = {"\xc8", "\x01", "payload"};

    return {
        {"v2-response", huxInput(pathOption(DealerPath), responseFrames)},
        {"v2-event", huxInput(pathOption(DealerPath), eventFrames)},
        {"v2-cut-response", huxInput(pathOption(DealerPath), cutResponse)},
        {"v2-frame-after-payload", huxInput(pathOption(DealerPath), longerEvent)},
        {"v1-event", huxInput(pathOption(SubscriberPath), event1)},
        {"v1-cut-event", huxInput(pathOption(SubscriberPath), cutEvent1)},
        {"v1-reply", huxInput(pathOption(RequestPath), reply1)},
        {"v1-short-status-reply", huxInput(pathOption(RequestPath), badReply1)},
    };
}

// Receives that a signal interrupts, on each path, while a message is read and while the
// rest of a bad one is dropped (the transports once stopped on them).
VESK_FUZZ_REGRESSIONS(hux_client)
{
    Seeds inputs;
    // Calls the function that VESK_FUZZ_SEEDS(hux_client) defines above; it is static, so this
    // block has to stay in the same file and after it.
    for (const auto& [name, bytes] : veskFuzzSeeds_hux_client()) {
        std::string interrupted = bytes;
        // The first byte of an input is its options byte. Only the interrupt flag is added, so
        // path and frames stay those of the seed.
        interrupted[0] = static_cast<char>(interrupted[0] | HuxInterrupt);
        inputs.emplace_back("interrupted-" + name, interrupted);
    }
    return inputs;
}
