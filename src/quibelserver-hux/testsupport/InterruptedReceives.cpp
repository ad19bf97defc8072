/*
 * Stands in for ZeroMQ's own zmq_msg_recv: depending on the mode and the calling thread, a receive
 * fails with EINTR or goes on to the real function.
 */
#include <quibelserver-hux/InterruptedReceives.h>

#include <zmq.h>

#include <dlfcn.h>

#include <atomic>
#include <cerrno>

namespace huxtest {

namespace {

std::atomic<Interrupt> g_mode{Interrupt::None};
std::atomic<std::thread::id> g_spared{};
std::atomic<int> g_count{0};
// Alternates per thread: fail, then let the retry through.
thread_local bool t_failNext = true;

using Receive = int (*)(zmq_msg_t*, void*, int);

Receive realReceive()
{
    // RTLD_NEXT skips this definition; calling zmq_msg_recv by name would recurse.
    static const Receive real = reinterpret_cast<Receive>(::dlsym(RTLD_NEXT, "zmq_msg_recv"));
    return real;
}

} // namespace

void interruptReceives(Interrupt mode)
{
    // Stored before the mode, so a thread that sees the new mode also sees whom to spare.
    g_spared = std::this_thread::get_id();
    g_mode = mode;
}

int interruptedReceives()
{
    return g_count;
}

} // namespace huxtest

extern "C" int zmq_msg_recv(zmq_msg_t* msg, void* socket, int flags)
{
    using namespace huxtest;
    const Interrupt mode = g_mode;
    const bool applies = mode == Interrupt::Every || (mode == Interrupt::Discarding && (flags & ZMQ_DONTWAIT));
    if (applies && std::this_thread::get_id() != g_spared.load()) {
        // Under Every, a thread's first receive fails, the second passes, the third fails.
        if (t_failNext) {
            t_failNext = false;
            ++g_count;
            errno = EINTR;
            return -1;
        }
        t_failNext = true;
    }
    return realReceive()(msg, socket, flags);
}
