/*
 * Fixture for tests that drive the process-wide AES70 controller against a simulated device. SetUp
 * fills and starts the simulator, then opens a session to its port; a test pumps the controller
 * with runUntil and checks the commands the simulator recorded.
 */
#pragma once
// An OCP.1 device simulator on loopback with one controller session to it.

#include <aes70-simulator/Ocp1DeviceSimulator.h>
#include <aes70/OcaCommandHandlerController.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace pelkotest {

// Runs the controller's processing passes until done() holds, bounded.
inline bool runUntil(const std::function<bool()>& done,
                     std::chrono::milliseconds timeout = std::chrono::milliseconds(5000))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // zero timeout; the deadline is only checked between passes.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        OcaCommandHandlerController::GetInstance().Run(20);
    }
    return true;
}

class OcaTestDevice : public ::testing::Test {
protected:
    // (class name, object number) pairs the device holds.
    explicit OcaTestDevice(std::vector<std::pair<const char*, OcaONo>> objects) : m_objects(std::move(objects)) {}

    void SetUp() override
    {
        for (const auto& [cls, ono] : m_objects)
            ASSERT_TRUE(sim.addObject(cls, ono)) << cls;
        ASSERT_TRUE(sim.start());
        auto& c = OcaCommandHandlerController::GetInstance();
        ASSERT_TRUE(c.Initialize(8192));
        c.SetHeartbeatTime(0);
        session = c.Connect(9000, Ocp1ConnectParameters("127.0.0.1", sim.port(), 0, nullptr, "sim", false, ""));
        ASSERT_NE(session, 0);
    }

    // GoogleTest also calls this after a failed assertion in SetUp, when session may still be 0.
    // The simulator member outlives it.
    void TearDown() override
    {
        auto& c = OcaCommandHandlerController::GetInstance();
        c.Disconnect(session);
        c.Run(0);
    }

    std::size_t commandCount() const { return sim.receivedCommands().size(); }
    // Needs at least one received command, so wait for commandCount() to rise first.
    Ocp1Command lastCommand() const { return sim.receivedCommands().back(); }

    aes70::sim::Ocp1DeviceSimulator sim;
    std::uint16_t session = 0;

private:
    std::vector<std::pair<const char*, OcaONo>> m_objects;
};

} // namespace pelkotest
