#pragma once
// An asio io_service on a thread of its own, kept alive by a 5 s keep-alive timer.

#include <quibeldevices-serial/quibeldevices-serial_export.h>

#include <boost/asio/deadline_timer.hpp>
#include <boost/asio/io_service.hpp>

#include <future>

namespace quibel::devices {

class QUIBELDEVICES_SERIAL_EXPORT EventLoop {
public:
    EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;
    // Stops a loop that is still running, so its thread never outlives it.
    ~EventLoop();

    // A second start while running does nothing; a stopped loop does not run again.
    void start() noexcept;
    // Waits for the loop's thread; never call it from a handler.
    void stop() noexcept;
    boost::asio::io_service& loop() { return m_io; }

private:
    void keepAliveTimer();

    std::future<void> m_run;
    boost::asio::io_service m_io;
    boost::asio::deadline_timer m_keepAlive;
};

} // namespace quibel::devices
