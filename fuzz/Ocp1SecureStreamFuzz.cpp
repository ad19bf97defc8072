// The OCP.1 PDU stream parser on the decrypted path of a secure session: the device end of a
// TLS-PSK session over a socket pair writes the stream in chunks (picked by the first byte, as
// in ocp1_stream), and the controller end parses what it decrypts, read by read. What must
// hold: the decrypted bytes are the stream's own bytes in order, and they give the same PDUs
// with the same end (an error with the same reason or a wait for more) as the whole stream
// parsed at once.

#include "FuzzSupport.h"
#include "Ocp1FuzzSupport.h"

#include <aes70/Ocp1Message.h>
#include <aes70/Ocp1Stream.h>

#include <chrono>
#include <memory>

#include <sys/socket.h>

using namespace vesk::fuzz;

namespace {
const std::vector<OcaUint8> kKey = {0x4f, 0x1c, 0x93, 0x27, 0xa0, 0x5e, 0xd6, 0x38, 0x71, 0xbb};
constexpr std::chrono::milliseconds kWait{2000};

// Both ends of one session; the steps alternate, so neither waits on the other.
bool handshake(Ocp1Stream& device, Ocp1Stream& controller, std::string& error)
{
    bool deviceDone = false, controllerDone = false;
    for (int step = 0; step < 64 && !(deviceDone && controllerDone); ++step) {
        for (auto [stream, done] : {std::pair{&device, &deviceDone}, std::pair{&controller, &controllerDone}}) {
            if (*done)
                continue;
            const auto r = stream->ContinueHandshake(error);
            if (r == Ocp1Stream::HandshakeResult::Failed)
                return false;
            *done = r == Ocp1Stream::HandshakeResult::Done;
        }
    }
    return deviceDone && controllerDone;
}
} // namespace

VESK_FUZZ_TARGET(ocp1_secure_stream)
{
    if (size == 0)
        return 0;
    const OcaUint8* stream = data + 1;
    const std::size_t length = size - 1;

    Parsed whole;
    Ocp1PduParser all;
    all.Feed(stream, length);
    drain(all, whole);

    int fds[2];
    VESK_FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0, "no socket pair");
    auto device = Ocp1Stream::TlsPsk(fds[0], Ocp1Stream::Role::Device, "Proto", kKey);
    auto controller = Ocp1Stream::TlsPsk(fds[1], Ocp1Stream::Role::Controller, "Proto", kKey);
    std::string error;
    VESK_FUZZ_CHECK(handshake(*device, *controller, error), "the TLS-PSK handshake failed: " + error);

    Parsed chunked;
    Ocp1PduParser parser;
    std::vector<OcaUint8> decrypted;
    std::vector<OcaUint8> buffer(1u << 16);
    Chunks chunks(data[0], length);
    for (std::size_t at = 0, chunk = 0; at < length && !chunked.failed; at += chunk) {
        chunk = chunks.next(at);
        VESK_FUZZ_CHECK(device->Write(std::vector<OcaUint8>(stream + at, stream + at + chunk), kWait, error),
                        "the device end could not write: " + error);
        // One record per write, all of it in the socket: reads until there is nothing more.
        for (;;) {
            std::size_t got = 0;
            const auto r = controller->Read(buffer.data(), buffer.size(), got, error);
            if (r == Ocp1Stream::ReadResult::WouldBlock)
                break;
            VESK_FUZZ_CHECK(r == Ocp1Stream::ReadResult::Data, "the controller end stopped reading: " + error);
            decrypted.insert(decrypted.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got));
            parser.Feed(buffer.data(), got);
            if (drain(parser, chunked))
                break;
        }
    }

    VESK_FUZZ_CHECK(decrypted.size() <= length && std::equal(decrypted.begin(), decrypted.end(), stream),
                    "the decrypted bytes are not the stream's");
    VESK_FUZZ_CHECK(chunked.failed || decrypted.size() == length, "bytes of the stream were lost on the way");
    VESK_FUZZ_CHECK(chunked.pdus == whole.pdus, "the decrypted stream gives other PDUs than the whole stream");
    VESK_FUZZ_CHECK(chunked.failed == whole.failed && chunked.error == whole.error,
                    "the decrypted stream ends differently from the whole stream");
    return 0;
}

VESK_FUZZ_SEEDS(ocp1_secure_stream) { return ocp1StreamSeeds(); }
