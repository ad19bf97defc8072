// ocp1-device-simulator: an OCP.1 device on 127.0.0.1 for driving controllers by hand or from tests.
#include <aes70-simulator/Ocp1DeviceSimulator.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {
void usage()
{
    std::cerr << "usage: ocp1-device-simulator [--port N] CLASS:ONO[:ROLE]...\n"
                 "Serves the objects on 127.0.0.1 (port 0 picks one) until SIGINT or SIGTERM.\n"
                 "Classes:";
    for (const auto& name : aes70::sim::Ocp1DeviceSimulator::classNames())
        std::cerr << ' ' << name;
    std::cerr << '\n';
}
} // namespace

int main(int argc, char** argv)
{
    unsigned long port = 0;
    std::vector<std::string> objects;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            char* end = nullptr;
            port = std::strtoul(argv[++i], &end, 10);
            if (*end || port > 65535) {
                std::cerr << "bad port: " << argv[i] << '\n';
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
    for (const auto& entry : objects) {
        const auto first = entry.find(':');
        if (first == std::string::npos) {
            std::cerr << "bad object (CLASS:ONO[:ROLE]): " << entry << '\n';
            return 2;
        }
        const auto second = entry.find(':', first + 1);
        const std::string cls = entry.substr(0, first);
        const std::string number = entry.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        const std::string role = second == std::string::npos ? std::string() : entry.substr(second + 1);
        char* end = nullptr;
        const unsigned long ono = std::strtoul(number.c_str(), &end, 0);
        if (number.empty() || *end || ono == 0 || ono > 0xFFFFFFFFul || !simulator.addObject(cls, static_cast<OcaONo>(ono), role)) {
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
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    if (!simulator.start()) {
        std::cerr << "cannot listen on port " << port << '\n';
        return 1;
    }
    std::cout << "listening on 127.0.0.1:" << simulator.port() << std::endl;
    int received = 0;
    sigwait(&signals, &received);
    simulator.stop();
    return 0;
}
