// A network amplifier in a process of its own, so a test can stop it (SIGSTOP) while its
// connections stay open: the OCP.1 device simulator holding a fresh driver's objects. Prints
// the port it listens on and serves until SIGINT or SIGTERM.
#include "OcaAmplifierObjects.h"

#include <quibeldevices-pelko/PelkoDriver.h>

#include <boost/uuid/nil_generator.hpp>

#include <csignal>
#include <iostream>

int main()
{
    namespace pk = quibel::devices::pelko;
    // Blocked before any thread starts, so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    aes70::sim::Ocp1DeviceSimulator simulator;
    {
        pk::PelkoDriver driver(boost::uuids::nil_uuid(), pk::PROTOCOL_AES70, 0);
        if (!oca_amplifier::holdAmplifierObjects(simulator, driver.audiblepreset(), driver.devicesetting())) {
            std::cerr << "cannot hold the amplifier's objects\n";
            return 1;
        }
    }
    if (!simulator.start()) {
        std::cerr << "cannot listen\n";
        return 1;
    }
    std::cout << "listening on 127.0.0.1:" << simulator.port() << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    simulator.stop();
    return 0;
}
