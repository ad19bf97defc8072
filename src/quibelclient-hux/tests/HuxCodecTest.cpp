/*
 * Pins down the wire form of requests, control messages, responses and events by comparing raw
 * frames on one socket with what the codec writes or reads on the other. Writers get the protocol
 * version as an argument. Reading takes two steps on the same socket: the header reader takes its
 * frames first, then the response or event reader takes the rest of that message, so the calls
 * must follow the order in which messages were sent. Refused messages must raise
 * HuxNetworkException and leave the following message untouched. Two short tests at the end cover
 * that exception's constructors and the rule that decides whether a request expects a response.
 */
#include <quibelclient-hux/HuxCodec.h>

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace quibel::client;
using quibel::common::HuxProtocolVersion;
using quibel::common::HuxStatus;
using namespace testsupport;

namespace {

// Built by count and character because a "\0" literal converted to std::string would stop at the
// NUL and give an empty frame instead of a one-byte one.
const std::string zero(1, '\0');
const QUuid knownUuid("b131e3a0-950b-438d-8b2f-cb27a039b1b3");
// The sixteen bytes stand in the order of the text form: the group b131e3a0 becomes b1 31 e3 a0,
// with no byte swapping in any group.
const std::string knownUuidBytes =
    bytes({0xb1, 0x31, 0xe3, 0xa0, 0x95, 0x0b, 0x43, 0x8d, 0x8b, 0x2f, 0xcb, 0x27, 0xa0, 0x39, 0xb1, 0xb3});

// A connected PAIR of real sockets: the test plays one end, the codec works the other.
struct SocketPair {
    // The context is declared first so that it is destroyed last. Ending a ZeroMQ context waits
    // for its sockets to close, so the opposite order would hang.
    zmq::context_t context{1};
    zmq::socket_t codecEnd{context, zmq::socket_type::pair};
    zmq::socket_t testEnd{context, zmq::socket_type::pair};
    SocketPair()
    {
        static int counter = 0;
        const std::string endpoint = "inproc://codec-" + std::to_string(++counter);
        testEnd.bind(endpoint);
        codecEnd.connect(endpoint);
        // A codec read that asks for a frame nobody sent gives up after two seconds instead of
        // blocking the test run forever.
        codecEnd.set(zmq::sockopt::rcvtimeo, 2000);
    }
};

// The data flag is 1 even for an empty payload, which is why the expected frames below end in
// "\x01", "" when no payload is given. Without a uuid argument the id is null and goes out in
// version 2 as sixteen zero bytes.
QSharedPointer<HuxRequest> makeRequest(std::uint8_t method, const QString& resource, const QString& target,
                                       const QByteArray& payload, const QUuid& uuid = {})
{
    auto request = QSharedPointer<HuxRequest>::create();
    request->method = method;
    request->resource = resource;
    request->target = target;
    request->hasData = 1;
    request->payload = payload;
    request->uuid = uuid;
    return request;
}

} // namespace

TEST(HuxCodec, RequestsAreWrittenAsGoldenFrames)
{
    struct Case {
        const char* name;
        HuxProtocolVersion version;
        QSharedPointer<HuxRequest> request;
        Frames expected;
    };
    // Version 2 writes eight frames: version, type, method, id, resource, target, data flag,
    // payload. Version 1 writes six, leaving out type and id, so the last row starts "\x01",
    // "\x04" (version, method) although its request carries knownUuid. Text frames are UTF-8.
    const std::vector<Case> cases = {
        {"v2 whole collection", HuxProtocolVersion::V2, makeRequest(1, "pelko::server::Amplifier", "", {}),
         {"\x02", "\x01", "\x01", std::string(16, '\0'), "pelko::server::Amplifier", "", "\x01", ""}},
        {"v2 with id and payload", HuxProtocolVersion::V2, makeRequest(2, "r", "t", "xyz", knownUuid),
         {"\x02", "\x01", "\x02", knownUuidBytes, "r", "t", "\x01", "xyz"}},
        {"v2 non-ascii resource", HuxProtocolVersion::V2, makeRequest(3, QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"), "", "p"),
         {"\x02", "\x01", "\x03", std::string(16, '\0'), "Gr\xc3\xbc\xc3\x9f", "", "\x01", "p"}},
        {"v1 drops type and id", HuxProtocolVersion::V1, makeRequest(4, "r", "/path", "data", knownUuid),
         {"\x01", "\x04", "r", "/path", "\x01", "data"}},
    };
    for (const auto& c : cases) {
        // A new pair for each row keeps frames left over from a failed row out of the next
        // comparison.
        SocketPair pair;
        sendRequest(c.version, pair.codecEnd, c.request);
        EXPECT_EQ(receiveFrames(pair.testEnd, 2000), c.expected) << c.name;
    }
}

TEST(HuxCodec, RequestHeaderIgnoresTheRequestsOwnVersionAndType)
{
    SocketPair pair;
    auto request = makeRequest(1, "r", "", {});
    // Neither value may reach the wire: the version byte comes from the argument of sendRequest,
    // and the type byte is 1 for a request whatever the object says.
    request->version = 9;
    request->type = 7;
    sendRequest(HuxProtocolVersion::V2, pair.codecEnd, request);
    const Frames frames = receiveFrames(pair.testEnd, 2000);
    // Stops the test here on a wrong count, since indexing a shorter list below would be out of
    // range.
    ASSERT_EQ(frames.size(), 8u);
    EXPECT_EQ(frames[0], "\x02");
    EXPECT_EQ(frames[1], "\x01");
}

TEST(HuxCodec, ControlMessageIsFourFramesInVersionTwoAndNothingInVersionOne)
{
    SocketPair pair;
    auto message = QSharedPointer<HuxControlMessage>::create();
    message->kind = 2;
    // The version 1 call comes first on purpose. Had it written anything, those frames would
    // arrive ahead of the version 2 message and the single comparison below would fail.
    sendControlMessage(HuxProtocolVersion::V1, pair.codecEnd, message);
    sendControlMessage(HuxProtocolVersion::V2, pair.codecEnd, message);
    EXPECT_EQ(receiveFrames(pair.testEnd, 2000), (Frames{"\x02", "\x04", "\x02", ""}));
}

TEST(HuxCodec, UnknownVersionWritesNothingAndReadsNothing)
{
    SocketPair pair;
    const auto bogus = static_cast<HuxProtocolVersion>(7);
    sendRequest(bogus, pair.codecEnd, makeRequest(1, "r", "", {}));
    EXPECT_TRUE(receiveFrames(pair.testEnd, 50).empty());

    // With an unknown version the readers still hand back objects, left at their defaults, and
    // take no frame off the socket. The final version 2 read proves this by finding type 2 in the
    // message sent here.
    sendFrames(pair.testEnd, {"\x02", "\x02"});
    const auto header = readHeader(bogus, pair.codecEnd, false);
    EXPECT_EQ(header->type, 0);
    EXPECT_EQ(readResponse(bogus, pair.codecEnd)->status, 0);
    EXPECT_TRUE(readEvent(bogus, pair.codecEnd)->resource.isEmpty());
    // The frames are still there for a real reader.
    EXPECT_EQ(readHeader(HuxProtocolVersion::V2, pair.codecEnd, false)->type, 2);
}

TEST(HuxCodec, ReadsVersionTwoResponsesAndEvents)
{
    SocketPair pair;
    // The status travels as two bytes, low byte first: 0x94 is 148, plus 1 times 256, gives 404.
    sendFrames(pair.testEnd, {"\x02", "\x02", knownUuidBytes, bytes({0x94, 0x01}), zero, ""});
    sendFrames(pair.testEnd, {"\x02", "\x03", "\x04", "pelko::server::Vu", knownUuidBytes, "\x01", "abc"});
    // This message has a sender identity in front of the header, which readHeader takes only when
    // its last argument is true.
    sendFrames(pair.testEnd, {"peer", "\x02", "\x02"});

    auto header = readHeader(HuxProtocolVersion::V2, pair.codecEnd, false);
    EXPECT_EQ(header->version, 2);
    EXPECT_EQ(header->type, 2);
    const auto response = readResponse(HuxProtocolVersion::V2, pair.codecEnd);
    EXPECT_EQ(response->uuid, knownUuid);
    EXPECT_EQ(response->status, 404);
    EXPECT_EQ(response->hasData, 0);
    EXPECT_TRUE(response->payload.isEmpty());

    header = readHeader(HuxProtocolVersion::V2, pair.codecEnd, false);
    EXPECT_EQ(header->type, 3);
    const auto event = readEvent(HuxProtocolVersion::V2, pair.codecEnd);
    EXPECT_EQ(event->eventType, 4);
    EXPECT_EQ(event->resource, "pelko::server::Vu");
    EXPECT_EQ(event->uuid, knownUuid);
    // A version 2 event carries its id as sixteen raw bytes, so only uuid is filled and the text
    // field stays empty.
    EXPECT_TRUE(event->id.isEmpty());
    EXPECT_EQ(event->hasData, 1);
    EXPECT_EQ(event->payload, "abc");

    header = readHeader(HuxProtocolVersion::V2, pair.codecEnd, true);
    EXPECT_EQ(header->identity, "peer");
    EXPECT_EQ(header->type, 2);
}

// Events read one after another, on one thread as the transport does, each with its own
// resource: a burst of one resource, a change, a change back, an empty one and non-ASCII text.
TEST(HuxCodec, EventsReadInARowKeepTheirOwnResource)
{
    // A resource wrongly carried over from the previous event would show up at each change, at the
    // return to Vu and at the empty name.
    const std::vector<std::string> resources = {"pelko::server::Vu", "pelko::server::Vu", "pelko::server::Delay",
                                                "pelko::server::Vu", "", "pelko::server::D\xc3\xa9lay", "pelko::server::Vu"};
    SocketPair pair;
    // The payload is derived from the resource, so even the event with an empty name has a
    // recognisable body, "!".
    for (const std::string& resource : resources)
        sendFrames(pair.testEnd, {"\x02", "\x03", "\x01", resource, knownUuidBytes, "\x01", resource + "!"});
    for (const std::string& resource : resources) {
        // Here the caller has already taken the first frame off the socket, so readHeaderAfter
        // gets it as an argument and reads only the remainder of the header itself.
        zmq::message_t first;
        ASSERT_TRUE(pair.codecEnd.recv(first));
        EXPECT_EQ(readHeaderAfter(first, pair.codecEnd)->type, 3);
        const auto event = readEvent(HuxProtocolVersion::V2, pair.codecEnd);
        EXPECT_EQ(event->resource, QString::fromStdString(resource));
        EXPECT_EQ(event->payload.toStdString(), resource + "!");
    }
    // A first frame that is no version byte is refused.
    sendFrames(pair.testEnd, {"\x02\x02", "\x03"});
    zmq::message_t first;
    ASSERT_TRUE(pair.codecEnd.recv(first));
    EXPECT_THROW(readHeaderAfter(first, pair.codecEnd), HuxNetworkException);
}

TEST(HuxCodec, ReadsVersionOneResponsesAndEventsWithoutHeader)
{
    SocketPair pair;
    // Version 1 messages begin directly with the body. The status bytes c8 00 give 200.
    sendFrames(pair.testEnd, {bytes({0xc8, 0x00}), "\x01", "body"});
    sendFrames(pair.testEnd, {"pelko::server::Amplifier", "b131e3a0-950b-438d-8b2f-cb27a039b1b3", "\x03", "\x01", "p"});

    // For version 1 this must consume nothing and return zeros; if it took a frame, the
    // readResponse call below would start at the data flag instead of the status.
    const auto header = readHeader(HuxProtocolVersion::V1, pair.codecEnd, false);
    EXPECT_EQ(header->version, 0);
    EXPECT_EQ(header->type, 0);
    const auto response = readResponse(HuxProtocolVersion::V1, pair.codecEnd);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->hasData, 1);
    EXPECT_EQ(response->payload, "body");
    EXPECT_TRUE(response->uuid.isNull());

    const auto event = readEvent(HuxProtocolVersion::V1, pair.codecEnd);
    EXPECT_EQ(event->resource, "pelko::server::Amplifier");
    // Version 1 sends the id as text, which is kept as it came; turning it into a QUuid is left to
    // later code, so uuid stays null.
    EXPECT_EQ(event->id, "b131e3a0-950b-438d-8b2f-cb27a039b1b3");
    EXPECT_EQ(event->eventType, 3);
    EXPECT_EQ(event->payload, "p");
    EXPECT_TRUE(event->uuid.isNull());
}

TEST(HuxCodec, MalformedResponsesAreRefusedWithoutTakingTheNextMessage)
{
    struct Case {
        const char* name;
        Frames body; // behind a valid response header
    };
    // Each row breaks one rule: the id must be 16 bytes, the status 2, the data flag 1, and a
    // payload frame must follow even when it is empty. In the last row a reader that ignored the
    // end of the message would swallow "next" as the payload.
    const std::vector<Case> cases = {
        {"status of 3 bytes", {knownUuidBytes, bytes({0x94, 0x01, 0x00}), zero, ""}},
        {"uuid of 15 bytes", {knownUuidBytes.substr(0, 15), bytes({0x94, 0x01}), zero, ""}},
        {"uuid of 17 bytes", {knownUuidBytes + "x", bytes({0x94, 0x01}), zero, ""}},
        {"data flag of 2 bytes", {knownUuidBytes, bytes({0x94, 0x01}), "\x01\x01", ""}},
        {"payload frame missing", {knownUuidBytes, bytes({0x94, 0x01}), zero}},
    };
    for (const auto& c : cases) {
        SocketPair pair;
        Frames message = {"\x02", "\x02"};
        message.insert(message.end(), c.body.begin(), c.body.end());
        sendFrames(pair.testEnd, message);
        sendFrames(pair.testEnd, {"next"});
        ASSERT_EQ(readHeader(HuxProtocolVersion::V2, pair.codecEnd, false)->type, 2) << c.name;
        // A plain try block is used because both the text and the status of the exception are
        // checked. Status 0 means that no HuxStatus was given.
        try {
            readResponse(HuxProtocolVersion::V2, pair.codecEnd);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const HuxNetworkException& e) {
            EXPECT_STREQ(e.what(), "Couldn't read data") << c.name;
            EXPECT_EQ(static_cast<int>(e.status()), 0) << c.name;
        }
        // Drop what is left of the bad message; the next message is still whole.
        while (pair.codecEnd.get(zmq::sockopt::rcvmore)) {
            zmq::message_t rest;
            (void)pair.codecEnd.recv(rest);
        }
        zmq::message_t next;
        ASSERT_TRUE(pair.codecEnd.recv(next)) << c.name;
        EXPECT_EQ(next.to_string(), "next") << c.name;
    }
}

TEST(HuxNetworkException, ConstructorsSetTextAndStatus)
{
    struct Case {
        HuxNetworkException exception;
        const char* text;
        int status;
    };
    // A vector built from a braced list copies its elements, so each row also checks that text and
    // status survive the copy constructor.
    const std::vector<Case> cases = {
        {HuxNetworkException(), "", 0},
        {HuxNetworkException("Couldn't send data"), "Couldn't send data", 0},
        {HuxNetworkException(HuxStatus::NOT_FOUND), "", 404},
        {HuxNetworkException(HuxStatus::BAD_REQUEST, "bad"), "bad", 400},
        {HuxNetworkException(HuxNetworkException(HuxStatus::FORBIDDEN, "copied")), "copied", 403},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.exception.what(), c.text);
        EXPECT_EQ(static_cast<int>(c.exception.status()), c.status);
    }
    HuxNetworkException assigned;
    assigned = HuxNetworkException(HuxStatus::REQUEST_TIMEOUT, "late");
    EXPECT_STREQ(assigned.what(), "late");
    EXPECT_EQ(static_cast<int>(assigned.status()), 408);
}

// The id decides: a request with a null uuid expects no response, and setting one is enough to
// change that.
TEST(HuxRequest, ResponseRequiredOnlyWithAnId)
{
    HuxRequest request;
    EXPECT_FALSE(request.isResponseRequired());
    request.uuid = QUuid::createUuid();
    EXPECT_TRUE(request.isResponseRequired());
}
