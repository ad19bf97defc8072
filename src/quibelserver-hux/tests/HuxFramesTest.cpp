#include "HuxTestSupport.h"

#include <quibelserver-hux/HuxFrames.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace quibel::server;
using namespace huxtest;
using quibel::common::HuxStatus;

namespace {

// Two connected PAIR sockets: what one writes, the other reads frame by frame.
struct SocketPair {
    zmq::context_t context{1};
    zmq::socket_t writer{context, zmq::socket_type::pair};
    zmq::socket_t reader{context, zmq::socket_type::pair};
    SocketPair()
    {
        reader.bind("inproc://frames");
        writer.connect("inproc://frames");
    }

    void write(const Frames& frames)
    {
        for (std::size_t i = 0; i < frames.size(); ++i)
            writer.send(zmq::buffer(frames[i]), i + 1 < frames.size() ? zmq::send_flags::sndmore : zmq::send_flags::none);
    }

    Frames readAll()
    {
        Frames frames;
        zmq::message_t frame;
        do {
            EXPECT_TRUE(reader.recv(frame, zmq::recv_flags::dontwait));
            frames.push_back(frame.to_string());
        } while (frame.more());
        return frames;
    }
};

const auto SampleUuid = uuidOf("b131e3a0-950b-438d-8b2f-cb27a039b1b3");
const std::string SampleUuidBytes =
    bytes({0xb1, 0x31, 0xe3, 0xa0, 0x95, 0x0b, 0x43, 0x8d, 0x8b, 0x2f, 0xcb, 0x27, 0xa0, 0x39, 0xb1, 0xb3});

} // namespace

TEST(HuxFrames, RequestTravelsAsGoldenFrames)
{
    SocketPair p;
    auto request = std::make_shared<HuxRequest>();
    request->version = 7; // the writer puts the constant version and type, whatever these hold
    request->type = 9;
    request->method = 2;
    request->uuid = SampleUuid;
    request->resource = "quibel::server::Notification";
    request->target = "/projectSave";
    request->hasData = 1;
    request->payload = {0x00, 0xff};
    sendRequest(p.writer, request);
    EXPECT_EQ(p.readAll(), (Frames{bytes({2}), bytes({1}), bytes({2}), SampleUuidBytes,
                                   "quibel::server::Notification", "/projectSave", bytes({1}), bytes({0, 0xff})}));
}

TEST(HuxFrames, ResponseCarriesLittleEndianStatus)
{
    SocketPair p;
    auto response = std::make_shared<HuxResponse>();
    response->identity = "peer";
    response->uuid = SampleUuid;
    response->status = 404;
    response->hasData = 0;
    sendResponse(p.writer, response);
    EXPECT_EQ(p.readAll(), (Frames{"peer", bytes({2}), bytes({2}), SampleUuidBytes, bytes({0x94, 0x01}),
                                   bytes({0}), ""}));
}

TEST(HuxFrames, NewEventSendsFourHundredZeroBytesAndNoId)
{
    SocketPair p;
    auto event = std::make_shared<HuxEvent>();
    EXPECT_TRUE(event->uuid.is_nil());
    event->eventType = 4;
    event->resource = "r";
    event->id = "not sent";
    event->uuid = SampleUuid;
    event->hasData = 1;
    sendEvent(p.writer, event, "peer");
    EXPECT_EQ(p.readAll(), (Frames{"peer", bytes({2}), bytes({3}), bytes({4}), "r", SampleUuidBytes, bytes({1}),
                                   std::string(400, '\0')}));
}

TEST(HuxFrames, ControlMessageFrames)
{
    SocketPair p;
    auto message = std::make_shared<HuxControlMessage>();
    message->identity = "peer";
    message->kind = 2;
    message->text = "HUXServer v0.1";
    sendControlMessage(p.writer, message);
    EXPECT_EQ(p.readAll(), (Frames{"peer", bytes({2}), bytes({4}), bytes({2}), "HUXServer v0.1"}));
}

TEST(HuxFrames, ReadersFillEveryField)
{
    SocketPair p;
    p.write({"id", bytes({2}), bytes({1}), bytes({1}), SampleUuidBytes, "res", "", bytes({1}), ""});
    const auto header = readHeader(p.reader, true);
    EXPECT_EQ(header->identity, "id");
    EXPECT_EQ(header->version, 2);
    EXPECT_EQ(header->type, 1);
    const auto request = readRequest(p.reader);
    EXPECT_EQ(request->method, 1);
    EXPECT_EQ(request->uuid, SampleUuid);
    EXPECT_EQ(request->resource, "res");
    EXPECT_EQ(request->target, "");
    EXPECT_EQ(request->hasData, 1);
    EXPECT_TRUE(request->payload.empty());

    p.write({bytes({2}), bytes({2}), SampleUuidBytes, bytes({0xf5, 0x01}), bytes({0}), "xy"});
    EXPECT_EQ(readHeader(p.reader, false)->type, 2);
    const auto response = readResponse(p.reader);
    EXPECT_EQ(response->uuid, SampleUuid);
    EXPECT_EQ(response->status, 501);
    EXPECT_EQ(response->payload, (HuxBytes{'x', 'y'}));

    p.write({bytes({2}), bytes({3}), bytes({1}), "res", SampleUuidBytes, bytes({1}), "p"});
    EXPECT_EQ(readHeader(p.reader, false)->type, 3);
    const auto event = readEvent(p.reader);
    EXPECT_EQ(event->eventType, 1);
    EXPECT_EQ(event->resource, "res");
    EXPECT_EQ(event->uuid, SampleUuid);
    EXPECT_EQ(event->payload, (HuxBytes{'p'}));
}

TEST(HuxFrames, MalformedMessagesAreRefusedAndTheNextOneReadsCleanly)
{
    struct Case {
        const char* name;
        Frames frames;
    };
    const std::string u = SampleUuidBytes;
    const Case cases[] = {
        {"uuid of 15 bytes", {bytes({2}), bytes({2}), u.substr(1), bytes({0x94, 1}), bytes({0}), ""}},
        {"uuid of 17 bytes", {bytes({2}), bytes({2}), u + "x", bytes({0x94, 1}), bytes({0}), ""}},
        {"status of 1 byte", {bytes({2}), bytes({2}), u, bytes({0x94}), bytes({0}), ""}},
        {"byte field of 2 bytes", {bytes({2}), bytes({2}), u, bytes({0x94, 1}), bytes({0, 0}), ""}},
        {"frames missing", {bytes({2}), bytes({2}), u, bytes({0x94, 1})}},
        {"frames left over", {bytes({2}), bytes({2}), u, bytes({0x94, 1}), bytes({0}), "", "extra", "more"}},
        {"empty version frame", {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SocketPair p;
        p.write(c.frames);
        p.write({bytes({2}), bytes({4}), bytes({1}), ""});
        try {
            readHeader(p.reader, false);
            readResponse(p.reader);
            ADD_FAILURE() << "accepted";
        } catch (const HuxNetworkException& e) {
            EXPECT_STREQ(e.what(), "Couldn't read data");
            EXPECT_EQ(static_cast<int>(e.status()), 0);
        }
        discardRemainingFrames(p.reader);
        EXPECT_EQ(readHeader(p.reader, false)->type, 4);
        EXPECT_EQ(readControlMessage(p.reader)->kind, 1);
    }
}

TEST(HuxFrames, ErrorResponses)
{
    struct Case {
        const char* name;
        std::function<void(zmq::socket_t&, const std::shared_ptr<HuxRequest>&)> send;
        std::string status;
        std::string payload;
    };
    const Case cases[] = {
        {"not implemented without text",
         [](auto& s, auto& r) { sendException(s, r, HuxNetworkException(HuxStatus::NOT_IMPLEMENTED)); },
         bytes({0xf5, 0x01}), ""},
        {"status with text",
         [](auto& s, auto& r) { sendException(s, r, HuxNetworkException(HuxStatus::NOT_FOUND, "no such id")); },
         bytes({0x94, 0x01}), "no such id"},
        {"standard exception", [](auto& s, auto& r) { sendException(s, r, std::runtime_error("x")); },
         bytes({0xf4, 0x01}), "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SocketPair p;
        auto request = std::make_shared<HuxRequest>();
        request->identity = "peer";
        request->uuid = SampleUuid;
        request->hasData = 1;
        c.send(p.writer, request);
        EXPECT_EQ(p.readAll(), (Frames{"peer", bytes({2}), bytes({2}), SampleUuidBytes, c.status, bytes({0}), c.payload}));

        // No response wanted: nothing goes out.
        request->uuid = boost::uuids::uuid{};
        c.send(p.writer, request);
        zmq::message_t frame;
        EXPECT_FALSE(p.reader.recv(frame, zmq::recv_flags::dontwait));
    }
}

TEST(HuxMessages, RespondAnswersThePeerWithOk)
{
    HuxRequest request;
    EXPECT_TRUE(request.uuid.is_nil());
    EXPECT_FALSE(request.isResponseRequired());
    request.identity = "peer";
    request.uuid = SampleUuid;
    request.hasData = 1;
    request.payload = {1, 2};
    EXPECT_TRUE(request.isResponseRequired());
    const auto response = request.respond();
    EXPECT_EQ(response->identity, "peer");
    EXPECT_EQ(response->uuid, SampleUuid);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->hasData, 1);
    EXPECT_TRUE(response->payload.empty());
}
