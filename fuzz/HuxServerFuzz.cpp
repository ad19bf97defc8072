// The Hux server's reading of a peer's message: header, request or control message, and the
// drop of whatever is left of a bad one. The input is one message the peer sends (options
// byte, then the frames; FuzzSupport.h and HuxFuzzSupport.h). What must hold: the server then still answers a
// version query (it is alive and the next read starts on a message boundary), a request is
// handed to its controller exactly when the message is a whole request, with the fields as
// sent, and nothing but the version answers comes back.

#include "HuxFuzzSupport.h"

#include <quibelserver-hux/HuxServer.h>
#include <quibelserver-hux/IHuxController.h>

#include <quibelclient-hux/HuxCodec.h>

#include <quibelcommon-common/HuxTypes.h>

#include <cstring>
#include <mutex>

using namespace vesk::fuzz;

namespace {

const std::string FuzzResource = "fuzz";
const Frames VersionAnswer = {"\x02", "\x04", "\x02", "HUXServer v0.1"};

// Keeps every request handed to it.
class RecordingController : public quibel::server::IHuxController {
public:
    RecordingController() : IHuxController(FuzzResource) {}
    bool beforeDispatch(std::weak_ptr<quibel::server::IHuxReplier>,
                        std::shared_ptr<quibel::server::HuxRequest> request) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        requests.push_back(*request);
        return true;
    }
    std::vector<quibel::server::HuxRequest> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(requests, {});
    }

private:
    std::mutex mutex;
    std::vector<quibel::server::HuxRequest> requests;
};

struct Server {
    std::shared_ptr<quibel::server::HuxServer> server = std::make_shared<quibel::server::HuxServer>();
    std::shared_ptr<RecordingController> controller = std::make_shared<RecordingController>();
    zmq::context_t context{1};
    zmq::socket_t dealer{context, zmq::socket_type::dealer};
    const std::string identity = "fuzz-peer";

    Server()
    {
        sandbox();
        server->start();
        server->mount(controller);
        dealer.set(zmq::sockopt::routing_id, identity);
        dealer.set(zmq::sockopt::linger, 0);
        dealer.connect(server->getEndpoint());
    }
    ~Server() { server->stop(true); }
};

// What a whole message of the layout means, read by the frame sizes alone.
struct Expected {
    bool request = false;
    bool versionQuery = false;
    quibel::server::HuxRequest fields;
};

Expected expectedOf(const Frames& f)
{
    Expected e;
    if (f.size() < 2 || f[0].size() != 1 || f[1].size() != 1)
        return e;
    const auto type = static_cast<std::uint8_t>(f[1][0]);
    if (type == 1 && f.size() == 8 && f[2].size() == 1 && f[3].size() == 16 && f[6].size() == 1) {
        e.request = true;
        e.fields.version = static_cast<std::uint8_t>(f[0][0]);
        e.fields.type = type;
        e.fields.method = static_cast<std::uint8_t>(f[2][0]);
        std::memcpy(e.fields.uuid.data, f[3].data(), 16);
        e.fields.resource = f[4];
        e.fields.target = f[5];
        e.fields.hasData = static_cast<std::uint8_t>(f[6][0]);
        e.fields.payload.assign(f[7].begin(), f[7].end());
    } else if (type == 4 && f.size() == 4 && f[2].size() == 1) {
        e.versionQuery = f[2][0] == 2;
    }
    return e;
}

bool sameRequest(const quibel::server::HuxRequest& a, const quibel::server::HuxRequest& b, const std::string& identity)
{
    return a.identity == identity && a.version == b.version && a.type == b.type && a.method == b.method
        && a.uuid == b.uuid && a.resource == b.resource && a.target == b.target && a.hasData == b.hasData
        && a.payload == b.payload;
}

} // namespace

VESK_FUZZ_TARGET(hux_server)
{
    static Server s;
    const std::uint8_t options = size > 0 ? data[0] : 0;
    Frames frames = size > 0 ? splitFrames(data + 1, size - 1) : Frames{};
    if (frames.empty())
        frames.emplace_back();
    const Interruptions interruptions(options);
    sendFrames(s.dealer, frames);
    sendFrames(s.dealer, {"\x02", "\x04", "\x02", "sentinel"});

    const Expected expected = expectedOf(frames);
    int answersDue = expected.versionQuery ? 2 : 1;
    const auto deadline = std::chrono::steady_clock::now() + HuxAnswerTimeout;
    while (answersDue > 0) {
        const Frames answer = receiveFrames(s.dealer, std::chrono::milliseconds(100));
        if (answer.empty()) {
            VESK_FUZZ_CHECK(std::chrono::steady_clock::now() < deadline, "the server stopped answering");
            continue;
        }
        VESK_FUZZ_CHECK(answer == VersionAnswer, "the server sent something that is no version answer");
        --answersDue;
    }

    // The controller runs on the server thread before the sentinel is read.
    const auto requests = s.controller->take();
    const bool dispatched = expected.request && expected.fields.resource == FuzzResource;
    VESK_FUZZ_CHECK(requests.size() == (dispatched ? 1u : 0u),
                    "a request was handed on " + std::to_string(requests.size()) + " times");
    for (const auto& request : requests)
        VESK_FUZZ_CHECK(sameRequest(request, expected.fields, s.identity), "a request lost or changed a field");
    interruptions.check();
    return 0;
}

namespace {

using quibel::common::HuxProtocolVersion;

Frames requestFrames(std::uint8_t method, const char* uuid, const char* resource, const char* target,
                     const QByteArray& payload)
{
    auto request = QSharedPointer<quibel::client::HuxRequest>::create();
    request->method = method;
    request->uuid = QUuid(uuid);
    request->resource = resource;
    request->target = target;
    request->hasData = payload.isEmpty() ? 0 : 1;
    request->payload = payload;
    return capture([&](zmq::socket_t& socket) { quibel::client::sendRequest(HuxProtocolVersion::V2, socket, request); });
}

Frames controlFrames(std::uint8_t kind, const char* text)
{
    auto message = QSharedPointer<quibel::client::HuxControlMessage>::create();
    message->kind = kind;
    message->text = text;
    return capture(
        [&](zmq::socket_t& socket) { quibel::client::sendControlMessage(HuxProtocolVersion::V2, socket, message); });
}

} // namespace

VESK_FUZZ_SEEDS(hux_server)
{
    const char* const id = "{6a1c3d2e-0b4f-4c7a-9e51-2f8d7c6b5a49}";
    const Frames index = requestFrames(1, id, "quibel::server::ApplicationState", "", {});
    const Frames toFuzz = requestFrames(2, id, "fuzz", "/projectLoad", QByteArray("\x0c\x00\x00\x00payload", 11));
    const Frames noAnswer = requestFrames(5, "{00000000-0000-0000-0000-000000000000}", "fuzz", "", {});
    const Frames version = controlFrames(2, "");
    const Frames ping = controlFrames(1, "hello");
    Frames cut = toFuzz;
    cut.resize(4);
    Frames longer = toFuzz;
    longer.push_back("after the payload");
    Frames unknownType = index;
    unknownType[1] = "\x03";
    return {
        {"index", huxInput(0, index)},
        {"request-to-fuzz", huxInput(0, toFuzz)},
        {"request-without-answer", huxInput(0, noAnswer)},
        {"version-query", huxInput(0, version)},
        {"ping", huxInput(0, ping)},
        {"cut-request", huxInput(0, cut)},
        {"frame-after-payload", huxInput(0, longer)},
        {"unknown-type", huxInput(0, unknownType)},
    };
}

// Receives that a signal interrupts, while the server reads and while it drops a bad
// message's rest (the server thread once ended on them).
VESK_FUZZ_REGRESSIONS(hux_server)
{
    const Frames request = requestFrames(2, "{6a1c3d2e-0b4f-4c7a-9e51-2f8d7c6b5a49}", "fuzz", "/projectLoad", "data");
    Frames cut = request;
    cut.resize(5);
    Frames longer = request;
    longer.insert(longer.end(), {"one", "two", "three"});
    return {
        {"interrupted-request", huxInput(HuxInterrupt, request)},
        {"interrupted-drop-of-a-cut-request", huxInput(HuxInterrupt, cut)},
        {"interrupted-drop-after-the-payload", huxInput(HuxInterrupt, longer)},
        {"interrupted-version-query", huxInput(HuxInterrupt, controlFrames(2, ""))},
    };
}
