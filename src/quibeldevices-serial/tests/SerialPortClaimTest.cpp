// One owner of a serial port at a time in this process, by the port's name or its device path.

#include <quibeldevices-serial/SerialPortClaim.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace quibel::devices;
using namespace std::chrono_literals;

TEST(SerialPortClaim, ASecondOwnerWaitsForTheFirst)
{
    const std::string name = "ttyFAKE0";
    const std::string path = "/dev/ttyFAKE0";

    std::atomic<bool> second{false};
    std::thread other;
    {
        const SerialPortClaim first(name, 0ms);
        ASSERT_TRUE(first.owned());
        // Not within a short patience, and not once told to stop waiting.
        EXPECT_FALSE(SerialPortClaim(path, 100ms).owned());
        EXPECT_FALSE(SerialPortClaim(path, 10s, [] { return true; }).owned());
        other = std::thread([&] { second = SerialPortClaim(path, 10s).owned(); });
    }
    other.join();
    EXPECT_TRUE(second.load());
    // Other ports are free meanwhile, and a claim that ended frees its port.
    EXPECT_TRUE(SerialPortClaim(name, 0ms).owned());
    EXPECT_TRUE(SerialPortClaim("ttyOTHER", 0ms).owned());
}
