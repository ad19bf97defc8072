#pragma once
// An X display of the test's own in front of a real X server: it relays each client's
// connection to that server, byte for byte and with the descriptors passed along, except the
// connections its rule refuses, which it closes at once, as a server closes a client that
// came in the middle of a reset.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace vesk::testing {

class RelayDisplay {
public:
    enum class Refuse {
        // A client that comes while no other is connected, the first one excepted: an X server
        // that resets once its last client has gone (Xvfb, Xorg without -noreset) takes one
        // that comes just then into its reset.
        WhenNoOtherIsConnected,
        // Every client after the first: the display went away after the first one.
        AllButTheFirst,
    };

    // `server` is ":N" of a local X server.
    RelayDisplay(const std::string& server, Refuse refuse)
        : m_server("/tmp/.X11-unix/X" + server.substr(1))
        , m_refuse(refuse)
    {
        if (::pipe2(m_stop, O_CLOEXEC) != 0)
            return;
        // A free display number, claimed as X servers claim one: its lock file, then its
        // socket (in the abstract namespace, where the X library looks first).
        for (int number = 600; number < 1000 && m_listen < 0; ++number) {
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const int fd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
            if (fd < 0)
                continue;
            char pid[16];
            const int length = std::snprintf(pid, sizeof pid, "%10d\n", int(::getpid()));
            [[maybe_unused]] const ssize_t written = ::write(fd, pid, std::size_t(length));
            ::close(fd);
            const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, path.data(), path.size());
            const auto size = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (listening >= 0 && ::bind(listening, reinterpret_cast<sockaddr*>(&address), size) == 0
                && ::listen(listening, 16) == 0) {
                m_listen = listening;
                m_lock = lock;
                m_name = ":" + std::to_string(number);
            } else {
                if (listening >= 0)
                    ::close(listening);
                ::unlink(lock.c_str());
            }
        }
        if (m_listen >= 0)
            m_thread = std::thread([this] { run(); });
    }
    ~RelayDisplay()
    {
        if (m_thread.joinable()) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t n = ::write(m_stop[1], &byte, 1);
            m_thread.join();
        }
        for (const Pair& pair : m_pairs) {
            ::close(pair.client);
            ::close(pair.server);
        }
        if (m_listen >= 0)
            ::close(m_listen);
        if (!m_lock.empty())
            ::unlink(m_lock.c_str());
        for (const int fd : m_stop)
            if (fd >= 0)
                ::close(fd);
    }
    RelayDisplay(const RelayDisplay&) = delete;
    RelayDisplay& operator=(const RelayDisplay&) = delete;

    // ":N", empty when no display number could be had.
    const std::string& name() const { return m_name; }
    // The connections refused so far.
    int refused() const { return m_refused; }

private:
    struct Pair {
        int client;
        int server;
    };

    void run()
    {
        for (;;) {
            std::vector<pollfd> fds{{m_stop[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
            for (const Pair& pair : m_pairs) {
                fds.push_back({pair.client, POLLIN, 0});
                fds.push_back({pair.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents)
                return;
            std::vector<std::size_t> ended;
            for (std::size_t i = 0; i < m_pairs.size(); ++i) {
                const pollfd& client = fds[2 + 2 * i];
                const pollfd& server = fds[3 + 2 * i];
                if ((client.revents && !relay(m_pairs[i].client, m_pairs[i].server))
                    || (server.revents && !relay(m_pairs[i].server, m_pairs[i].client)))
                    ended.push_back(i);
            }
            for (auto it = ended.rbegin(); it != ended.rend(); ++it) {
                ::close(m_pairs[*it].client);
                ::close(m_pairs[*it].server);
                m_pairs.erase(m_pairs.begin() + std::ptrdiff_t(*it));
            }
            if (fds[1].revents)
                accept();
        }
    }

    void accept()
    {
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        // A client that closed its end before this one came is gone, read or not.
        const bool otherConnected = std::any_of(m_pairs.begin(), m_pairs.end(), [](const Pair& pair) {
            pollfd p{pair.client, POLLIN | POLLRDHUP, 0};
            return ::poll(&p, 1, 0) >= 0 && !(p.revents & (POLLRDHUP | POLLHUP | POLLERR));
        });
        const bool refuse = m_accepted > 0
                            && (m_refuse == Refuse::AllButTheFirst || !otherConnected);
        const int server = refuse ? -1 : ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, m_server.c_str(), sizeof address.sun_path - 1);
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            if (server >= 0)
                ::close(server);
            ::close(client);
            m_refused += refuse;
            return;
        }
        ++m_accepted;
        m_pairs.push_back({client, server});
    }

    // One read from `from` written whole to `to`, descriptors too (shared memory is handed over
    // so); false once either end is closed.
    static bool relay(int from, int to)
    {
        char data[65536];
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 16)];
        iovec in{data, sizeof data};
        msghdr message{};
        message.msg_iov = &in;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(from, &message, MSG_CMSG_CLOEXEC);
        if (n <= 0)
            return false;
        std::vector<int> passed;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
                const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
                const int* fds = reinterpret_cast<const int*>(CMSG_DATA(c));
                passed.insert(passed.end(), fds, fds + count);
            }
        }
        bool sent = true;
        for (ssize_t done = 0; sent && done < n;) {
            iovec out{data + done, std::size_t(n - done)};
            msghdr forward{};
            forward.msg_iov = &out;
            forward.msg_iovlen = 1;
            if (done == 0 && message.msg_controllen > 0) {
                forward.msg_control = control;
                forward.msg_controllen = message.msg_controllen;
            }
            const ssize_t written = ::sendmsg(to, &forward, MSG_NOSIGNAL);
            sent = written > 0;
            done += sent ? written : 0;
        }
        for (const int fd : passed)
            ::close(fd);
        return sent;
    }

    std::string m_server;
    Refuse m_refuse;
    int m_stop[2] = {-1, -1};
    int m_listen = -1;
    std::string m_lock;
    std::string m_name;
    std::thread m_thread;
    std::vector<Pair> m_pairs;
    int m_accepted = 0;
    std::atomic<int> m_refused{0};
};

} // namespace vesk::testing
