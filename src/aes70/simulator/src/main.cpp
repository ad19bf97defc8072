// ocp1-device-simulator: an OCP.1 device on 127.0.0.1 for driving controllers by hand or from tests.
#include <aes70-simulator/Ocp1DeviceSimulator.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

namespace {
void usage()
{
    std::cerr << "usage: ocp1-device-simulator [--port N] [--psk IDENTITY:HEXKEY] CLASS:ONO[@BLOCK][:ROLE]...\n"
                 "Serves the objects on 127.0.0.1 (port 0 picks one) until SIGINT or SIGTERM.\n"
                 "An object belongs to the root block unless @BLOCK names an earlier block.\n"
                 "With --psk only TLS-PSK sessions of that identity and key are accepted.\n"
                 "Classes:";
    for (const auto& name : aes70::sim::Ocp1DeviceSimulator::classNames())
        std::cerr << ' ' << name;
    std::cerr << '\n';
}

// Parses the whole of text as an unsigned number and returns nothing for empty text, trailing
// characters, overflow or a value above max. Base 0 lets the prefix choose, so "0x10" gives 16 and
// "010" gives 8, while a port is read in base 10 and "010" gives 10.
std::optional<unsigned long> number(const std::string& text, unsigned long max, int base = 0)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    // strtoul reports overflow only through errno and never resets it, so an old value would look
    // like a failure.
    errno = 0;
    const unsigned long value = std::strtoul(text.c_str(), &end, base);
    // A character left at end means that only part of the text was a number. strtoul accepts a
    // minus sign and wraps the result to unsigned, hence the separate test for it.
    if (*end || errno || value > max || text[0] == '-')
        return std::nullopt;
    return value;
}

// IDENTITY:HEXKEY with a key of 1 to 64 bytes.
bool parsePsk(const std::string& text, std::string& identity, std::vector<OcaUint8>& key)
{
    // The last colon splits the text, so the identity may contain colons itself: "a:b:0aff" gives
    // identity "a:b" and the key bytes 0a and ff.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    identity = text.substr(0, colon);
    const std::string hex = text.substr(colon + 1);
    if (hex.empty() || hex.size() % 2 || hex.size() > 128)
        return false;
    key.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        // Both digits are checked first because stoul would throw on text that is not hexadecimal
        // and would accept a sign or a leading space. The casts matter since isxdigit is undefined
        // for negative char values.
        if (!std::isxdigit(static_cast<unsigned char>(hex[i])) || !std::isxdigit(static_cast<unsigned char>(hex[i + 1])))
            return false;
        key.push_back(static_cast<OcaUint8>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    unsigned long port = 0;
    std::vector<std::string> objects;
    std::string identity;
    std::vector<OcaUint8> key;
    // Objects are only collected here and added after the loop, so options may stand before or
    // after them. An option without its value falls through to the objects and is refused there
    // for its missing colon.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            const auto value = number(argv[++i], 65535, 10);
            if (!value) {
                std::cerr << "bad port: " << argv[i] << '\n';
                return 2;
            }
            port = *value;
        } else if (arg == "--psk" && i + 1 < argc) {
            ++i;
            const bool ok = parsePsk(argv[i], identity, key);
            // The key leaves the command line that other users can read in the process list.
            if (char* colon = std::strrchr(argv[i], ':'))
                std::memset(colon + 1, 'x', std::strlen(colon + 1));
            if (!ok) {
                std::cerr << "bad pre-shared key (IDENTITY:HEXKEY, 1 to 64 bytes in hexadecimal)\n";
                return 2;
            }
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            objects.push_back(arg);
        }
    }
    aes70::sim::Ocp1DeviceSimulator simulator(static_cast<std::uint16_t>(port));
    // parsePsk accepts no empty key, so a non-empty key means that --psk was given.
    if (!key.empty())
        simulator.setPreSharedKey(identity, key);
    for (const auto& entry : objects) {
        // "X:4097@100:Left:Gain" splits into class X, object 4097, owner 100 and role "Left:Gain";
        // colons after the second belong to the role.
        const auto first = entry.find(':');
        if (first == std::string::npos) {
            std::cerr << "bad object (CLASS:ONO[@BLOCK][:ROLE]): " << entry << '\n';
            return 2;
        }
        const auto second = entry.find(':', first + 1);
        const std::string cls = entry.substr(0, first);
        const std::string place = entry.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        const std::string role = second == std::string::npos ? std::string() : entry.substr(second + 1);
        const auto at = place.find('@');
        const auto ono = number(place.substr(0, at), 0xFFFFFFFFul);
        // An "@" with nothing after it is refused by number and does not fall back to the root
        // block.
        const auto owner = at == std::string::npos ? std::optional<unsigned long>(OCA_ROOT_BLOCK_ONO)
                                                   : number(place.substr(at + 1), 0xFFFFFFFFul);
        // addObject runs only once both numbers are valid and the object number is not 0.
        if (!ono || !owner || *ono == 0 ||
            !simulator.addObject(cls, static_cast<OcaONo>(*ono), role, static_cast<OcaONo>(*owner))) {
            std::cerr << "cannot add object: " << entry << '\n';
            usage();
            return 2;
        }
    }
    // Block the signals before any thread starts so only sigwait sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // New threads inherit this mask. A signal that arrives before sigwait is reached stays pending
    // and is picked up there.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    if (!simulator.start()) {
        std::cerr << "cannot listen on port " << port << '\n';
        return 1;
    }
    // The port is asked of the simulator because port 0 leaves the choice open until start.
    // std::endl flushes, so a program reading this through a pipe can connect at once.
    std::cout << "listening on 127.0.0.1:" << simulator.port() << std::endl;
    int received = 0;
    sigwait(&signals, &received);
    simulator.stop();
    return 0;
}
