#pragma once
// The window's thread of a started vesk (its main thread, which runs the event loop) stopped
// through ptrace while the process's other threads run on: to the program, a window that no
// longer answers, as when its thread is busy elsewhere. It is stopped where it waits for
// events, so it holds none of the locks that the other threads may need.

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <cerrno>
#include <cstring>

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>

namespace vesk::testing {

class StoppedWindowThread {
public:
    explicit StoppedWindowThread(pid_t pid)
        : m_pid(pid)
    {
        // Only the main thread is traced: the other threads are left as they are.
        if (::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) != 0) {
            m_error = std::string("cannot trace the window's thread: ") + std::strerror(errno);
            return;
        }
        m_traced = true;
        for (int attempt = 0; attempt < 2000; ++attempt) {
            if (::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) != 0) {
                m_error = std::string("cannot stop the window's thread: ") + std::strerror(errno);
                return;
            }
            int status = 0;
            if (::waitpid(pid, &status, __WALL) != pid || !WIFSTOPPED(status)) {
                m_error = "the process ended before its window's thread was stopped";
                m_traced = false;
                return;
            }
            // A signal meant for the thread goes on to it; the stop asked for comes after it.
            if (status >> 16 != PTRACE_EVENT_STOP) {
                ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(long(WSTOPSIG(status))));
                continue;
            }
            if (waitsForEvents())
                return;
            ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_error = "the window's thread was never found waiting for events";
    }
    ~StoppedWindowThread()
    {
        if (m_traced)
            ::ptrace(PTRACE_DETACH, m_pid, nullptr, nullptr);
    }
    StoppedWindowThread(const StoppedWindowThread&) = delete;
    StoppedWindowThread& operator=(const StoppedWindowThread&) = delete;

    // Empty once the thread is stopped; otherwise why it is not.
    const std::string& error() const { return m_error; }

private:
    // In the event loop's poll: the system call it was stopped in.
    bool waitsForEvents() const
    {
        std::ifstream in("/proc/" + std::to_string(m_pid) + "/task/" + std::to_string(m_pid) + "/syscall");
        long number = -1;
        if (!(in >> number))
            return false;
#ifdef SYS_poll
        if (number == SYS_poll)
            return true;
#endif
        return number == SYS_ppoll;
    }

    pid_t m_pid;
    bool m_traced = false;
    std::string m_error;
};

} // namespace vesk::testing
