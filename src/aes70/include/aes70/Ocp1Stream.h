#pragma once
// The byte stream under OCP.1: plain TCP, or TLS 1.2 with a pre-shared key (the one encryption
// OCP.1 knows). Framing, keep-alives and everything above see the same bytes either way.

#include <aes70/OcaTypes.h>
#include <aes70/aes70_export.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class AES70_EXPORT Ocp1Stream {
public:
    enum class ReadResult { Data, WouldBlock, Closed, Failed };
    enum class HandshakeResult { Done, Pending, Failed };
    enum class Role { Controller, Device };

    // Takes a connected socket (switched to non-blocking) and closes it with the stream.
    static std::unique_ptr<Ocp1Stream> Plain(int fd);
    // TLS-PSK on the socket; the device side accepts only the given identity.
    // The key is kept for the handshake only and wiped when it is done.
    static std::unique_ptr<Ocp1Stream> TlsPsk(int fd, Role role, const std::string& identity,
                                              const std::vector<OcaUint8>& key);
    ~Ocp1Stream();
    Ocp1Stream(const Ocp1Stream&) = delete;
    Ocp1Stream& operator=(const Ocp1Stream&) = delete;

    int Fd() const;
    bool IsSecure() const;

    // One step of the handshake without waiting (a plain stream is done at once); on Pending,
    // poll the socket for HandshakeEvents() and call again.
    HandshakeResult ContinueHandshake(std::string& error);
    short HandshakeEvents() const;
    // The whole handshake, bounded by timeout.
    bool Handshake(std::chrono::milliseconds timeout, std::string& error);

    // What has arrived, without waiting. Call until WouldBlock before polling again: TLS may
    // hold decrypted bytes that the socket no longer shows.
    ReadResult Read(OcaUint8* buffer, std::size_t capacity, std::size_t& got, std::string& error);
    // Every byte, or false; waits at most timeout for the peer to take them. Writers are
    // serialised, and a write may run beside a Read on another thread.
    bool Write(const std::vector<OcaUint8>& bytes, std::chrono::milliseconds timeout, std::string& error);
    // Wakes a thread polling the socket; later reads see the end of the stream.
    void Shutdown();

    class Impl;

private:
    explicit Ocp1Stream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};
