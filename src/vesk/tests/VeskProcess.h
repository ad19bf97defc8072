#pragma once
// A started vesk with its own data folder, standard output read through a pipe, standard
// error in <home>/stderr.txt.

#include <chrono>
#include <csignal>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vesk::testing {

using namespace std::chrono_literals;

class Vesk {
public:
    // `environment` ("NAME=value" each) is set last, over the defaults; `arguments` follow the
    // program's name.
    explicit Vesk(const boost::filesystem::path& home, const std::vector<std::string>& environment = {},
                  const std::vector<std::string>& arguments = {})
    {
        std::vector<const char*> argv{VESK_EXECUTABLE};
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            // Standard error apart, in the home folder, so what it says never splits stdout.
            const int err = ::open((home / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (err >= 0)
                ::dup2(err, STDERR_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("QT_QUICK_BACKEND", "software", 1); // no OpenGL on the offscreen platform
            for (const std::string& setting : environment)
                ::putenv(const_cast<char*>(setting.c_str())); // the strings outlive the exec
            ::execv(VESK_EXECUTABLE, const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
        ::fcntl(m_out, F_SETFL, O_NONBLOCK);
    }
    ~Vesk()
    {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_out);
    }

    // Reads standard output until the predicate holds on it, or the time-out.
    bool readUntil(const std::function<bool(const std::string&)>& done, std::chrono::seconds timeout = 60s)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!done(m_stdout)) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buf[4096];
                const ssize_t n = ::read(m_out, buf, sizeof buf);
                if (n > 0)
                    m_stdout.append(buf, static_cast<size_t>(n));
                else if (n == 0)
                    return done(m_stdout);
            }
        }
        return true;
    }

    // Waits for the process to end; returns the wait status.
    int wait(std::chrono::seconds timeout = 60s)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        int status = 0;
        // A stop is no end: a test that traces a thread of the process is told of its stops too.
        for (pid_t got; (got = ::waitpid(m_pid, &status, WNOHANG)) == 0 || (got == m_pid && WIFSTOPPED(status));) {
            readUntil([](const std::string&) { return false; }, 0s);
            if (std::chrono::steady_clock::now() > end)
                return -1;
            std::this_thread::sleep_for(20ms);
        }
        m_exited = true;
        readUntil([](const std::string&) { return false; }, 1s);
        return status;
    }

    void signal(int sig) { ::kill(m_pid, sig); }
    pid_t pid() const { return m_pid; }
    const std::string& out() const { return m_stdout; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    bool m_exited = false;
    std::string m_stdout;
};

} // namespace vesk::testing
