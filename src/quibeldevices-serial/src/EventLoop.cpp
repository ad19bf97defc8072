/*
 * Runs an io_service on one async task, with a timer that re-arms itself so that run() does not
 * return for lack of work. That timer is therefore armed before the task starts.
 */
#include <quibeldevices-serial/EventLoop.h>

#include <quibelcommon-log/Log.h>

namespace quibel::devices {

EventLoop::EventLoop()
    : m_keepAlive(m_io)
{
}

EventLoop::~EventLoop()
{
    stop();
    boost::system::error_code ignored;
    m_keepAlive.cancel(ignored);
}

void EventLoop::start() noexcept
{
    // The future stays valid after stop(), which only waits on it.
    if (m_run.valid())
        return;
    keepAliveTimer();
    m_run = std::async(std::launch::async, [this] { m_io.run(); });
}

void EventLoop::stop() noexcept
{
    m_io.stop();
    try {
        if (m_run.valid())
            m_run.wait();
    } catch (const std::exception& e) {
        QB_LOG_WARNING << "event loop ended with: " << e.what();
    }
}

void EventLoop::keepAliveTimer()
{
    m_keepAlive.expires_from_now(boost::posix_time::microseconds(5000000));
    m_keepAlive.async_wait([this](const boost::system::error_code&) { keepAliveTimer(); });
}

} // namespace quibel::devices
