#pragma once
// What the controller tests share: processing passes until a condition holds, delegates that
// record what the controller reports, and a raw TCP connection for tests that act as controller.

#include <aes70/OcaCommandHandlerController.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <utility>
#include <vector>

namespace aes70_test {

using namespace std::chrono_literals;

inline bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        OcaCommandHandlerController::GetInstance().Run(20);
    }
    return true;
}

struct Delegates : IConnectionEstablishedDelegate, IConnectionLostDelegate, IKeepAliveDelegate, IAsyncDelegate {
    std::vector<OcaSessionID> established, lost, keepAlives;
    std::vector<std::pair<OcaUint32, void*>> completions;
    void ConnectionEstablished(OcaSessionID s) override { established.push_back(s); }
    void ConnectionLost(OcaSessionID s) override { lost.push_back(s); }
    void KeepAliveReceived(OcaSessionID s) override { keepAlives.push_back(s); }
    void CommandCallback(OcaUint32 handle, void* context) override { completions.emplace_back(handle, context); }
};

// A connected socket to 127.0.0.1:port, or -1.
inline int connectLoopback(std::uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

} // namespace aes70_test
