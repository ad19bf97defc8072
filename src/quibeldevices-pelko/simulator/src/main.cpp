// tbx-amplifier-simulator: a simulated amplifier behind a pseudo-terminal, for running the
// product or a test against the TBX link without hardware. It starts as a factory-fresh
// amplifier of a type the product knows, and takes the faults of a show as options and, while
// it runs, as commands on its control socket or standard input.
#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>
#include <quibeldevices-pelko-simulator/SimulatorControl.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

using namespace quibel::devices::tbx::sim;

namespace {
void usage()
{
    std::cerr << "usage: tbx-amplifier-simulator --link PATH [--serial TEXT] [--version TEXT] [--device TEXT]\n"
                 "                               [--COMMAND [ARGUMENT]...]...\n"
                 "Makes PATH a link to the amplifier's serial port and serves it until SIGINT or SIGTERM.\n"
                 "The device line defaults to \"Helvanor TA-120\"; the presets are the factory presets.\n"
                 "The inputs are silent unless --test-level DBFS puts a steady signal on both (for example\n"
                 "-20), which the meters show with each channel's gain and mute applied.\n"
                 "\n"
                 "While it runs, it takes one command a line from standard input and from the Unix socket\n"
                 "PATH.control (mode 0600, for its user only), answering each with a line \"ok\" or\n"
                 "\"error: ...\". From another terminal (status 0 when every answer is ok):\n"
                 "  tbx-amplifier-simulator --send PATH.control 'protect on' 'clip B on'\n"
                 "Every command but drop, plug and restart is also an option: --clip A on, --slow 200.\n"
                 "Commands (channels A and B):\n"
              << commandHelp()
              << "A flag is reported where the product's driver polls it (protect in the device flags, the\n"
                 "others in the meter block), so the product debounces it, raises its alarms and journals it.\n"
                 "A front-panel change is the amplifier's own, and the next poll reports it.\n";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--send")
        return sendCommands(argv[2], std::vector<std::string>(argv + 3, argv + argc), std::cout, std::cerr);
    std::string link;
    AmplifierIdentity identity;
    identity.device = "Helvanor TA-120";
    std::vector<Command> atStart;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        }
        std::string* target = arg == "--link" ? &link
            : arg == "--serial"                ? &identity.serial
            : arg == "--version"               ? &identity.version
            : arg == "--device"                ? &identity.device
                                               : nullptr;
        if (target && i + 1 < argc) {
            *target = argv[++i];
            continue;
        }
        // A command as an option: its words up to the next option, at most as many as it takes.
        const int most = arg.rfind("--", 0) == 0 ? commandOptionWords(arg.substr(2), true) : -1;
        if (target || most < 0) {
            std::cerr << "bad argument: " << arg << '\n';
            usage();
            return 2;
        }
        std::vector<std::string> words{arg.substr(2)};
        while (i + 1 < argc && static_cast<int>(words.size()) <= most && std::string(argv[i + 1]).rfind("--", 0) != 0)
            words.push_back(argv[++i]);
        std::string error;
        Command command = parseCommand(words, true, error);
        if (!command) {
            std::cerr << "bad argument: " << arg << ": " << error << '\n';
            return 2;
        }
        atStart.push_back(std::move(command));
    }
    if (link.empty()) {
        usage();
        return 2;
    }
    // Blocked before any thread starts, so only sigwait sees them. A read of a terminal it does
    // not own fails instead of stopping the amplifier; a client gone is no signal either.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGTTIN, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        // The socket before the link: whoever sees the link can talk to the amplifier.
        std::unique_ptr<ControlChannel> control;
        try {
            control = std::make_unique<ControlChannel>(controlSocketPath(link));
        } catch (const std::system_error& e) {
            std::cerr << "no control socket, commands on standard input only: " << e.what() << std::endl;
            control = std::make_unique<ControlChannel>(std::string());
        }
        const auto simulator = PtyAmplifierSimulator::atLink(link, identity);
        simulator->loadFactoryPresets();
        for (const Command& command : atStart) {
            const std::string said = command(*simulator);
            if (said != "ok") {
                std::cerr << "cannot start the simulator: " << said << '\n';
                return 1;
            }
        }
        std::cout << "serving " << simulator->slavePath() << " as " << link;
        if (!control->path().empty())
            std::cout << ", commands on " << control->path();
        std::cout << std::endl;
        control->serve(*simulator, STDIN_FILENO, STDOUT_FILENO);
        int received = 0;
        sigwait(&signals, &received);
        // The channel ends before the simulator it serves.
        control.reset();
    } catch (const std::system_error& e) {
        std::cerr << "cannot start the simulator: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
