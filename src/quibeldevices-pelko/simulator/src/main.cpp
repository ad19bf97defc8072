// tbx-amplifier-simulator: a simulated amplifier behind a pseudo-terminal, for running the
// product or a test against the TBX link without hardware. It starts as a factory-fresh
// amplifier of a type the product knows.
#include <quibeldevices-pelko-simulator/FactoryFresh.h>
#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

using quibel::devices::tbx::sim::AmplifierIdentity;
using quibel::devices::tbx::sim::loadFactoryPresets;
using quibel::devices::tbx::sim::PtyAmplifierSimulator;

namespace {
void usage()
{
    std::cerr << "usage: tbx-amplifier-simulator --link PATH [--serial TEXT] [--version TEXT] [--device TEXT]\n"
                 "                               [--test-level DBFS]\n"
                 "Makes PATH a link to the amplifier's serial port and serves it until SIGINT or SIGTERM.\n"
                 "The device line defaults to \"Helvanor TA-120\"; the presets are the factory presets.\n"
                 "Without --test-level the inputs are silent; with it both carry a steady signal of DBFS\n"
                 "(for example -20), and the meters show it with each channel's gain and mute applied.\n";
}
} // namespace

int main(int argc, char** argv)
{
    std::string link;
    std::string testLevel;
    AmplifierIdentity identity;
    identity.device = "Helvanor TA-120";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string* target = arg == "--link" ? &link
            : arg == "--serial"                ? &identity.serial
            : arg == "--version"               ? &identity.version
            : arg == "--device"                ? &identity.device
            : arg == "--test-level"            ? &testLevel
                                               : nullptr;
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        }
        if (!target || i + 1 >= argc) {
            std::cerr << "bad argument: " << arg << '\n';
            usage();
            return 2;
        }
        *target = argv[++i];
    }
    if (link.empty()) {
        usage();
        return 2;
    }
    std::optional<int> level;
    if (!testLevel.empty()) {
        char* end = nullptr;
        const long dbfs = std::strtol(testLevel.c_str(), &end, 10);
        if (*end != '\0' || dbfs < -128 || dbfs > 0) {
            std::cerr << "bad test level: " << testLevel << " (whole dBFS from -128 to 0)\n";
            return 2;
        }
        level = static_cast<int>(dbfs);
    }
    // Blocked before the simulator's thread starts, so only sigwait sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        const auto simulator = PtyAmplifierSimulator::atLink(link, identity);
        loadFactoryPresets(*simulator);
        simulator->setTestLevel(level);
        std::cout << "serving " << simulator->slavePath() << " as " << link << std::endl;
        int received = 0;
        sigwait(&signals, &received);
    } catch (const std::system_error& e) {
        std::cerr << "cannot start the simulator: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
