#pragma once
// The controller side of OCP.1: sessions over TCP, commands with responses (blocking or
// asynchronous), notifications to local objects, keep-alives and connection events.

#include <aes70/OcaTypes.h>
#include <aes70/Ocp1Message.h>
#include <aes70/aes70_export.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

class IOcp1ServiceBrowser;

// Receives the completion of an asynchronous call in the controller's processing pass.
class AES70_EXPORT IAsyncDelegate {
public:
    virtual ~IAsyncDelegate();
    virtual void CommandCallback(OcaUint32 handle, void* context) = 0;
};

class AES70_EXPORT IConnectionEstablishedDelegate {
public:
    virtual ~IConnectionEstablishedDelegate();
    virtual void ConnectionEstablished(OcaSessionID session) = 0;
};

class AES70_EXPORT IConnectionLostDelegate {
public:
    virtual ~IConnectionLostDelegate();
    virtual void ConnectionLost(OcaSessionID session) = 0;
};

class AES70_EXPORT IKeepAliveDelegate {
public:
    virtual ~IKeepAliveDelegate();
    virtual void KeepAliveReceived(OcaSessionID session) = 0;
};

// Where and how to open a session.
struct AES70_EXPORT Ocp1ConnectParameters {
    Ocp1ConnectParameters() = default;
    Ocp1ConnectParameters(std::string hostName, OcaUint16 port, OcaUint8 protocol, IOcp1ServiceBrowser* browser,
                          std::string serviceName, bool secure, std::string identity)
        : hostName(std::move(hostName)), port(port), protocol(protocol), serviceBrowser(browser),
          serviceName(std::move(serviceName)), secure(secure), identity(std::move(identity))
    {
    }
    std::string hostName;
    OcaUint16 port = 0;
    OcaUint8 protocol = 0; // 0 TCP
    IOcp1ServiceBrowser* serviceBrowser = nullptr;
    std::string serviceName;
    bool secure = false;
    std::string identity;
};

// The parameters of a command or a response: their count and their marshalled bytes.
class AES70_EXPORT OcaMessageParameters {
public:
    OcaMessageParameters() = default;
    OcaMessageParameters(OcaUint8 count, std::vector<OcaUint8> bytes) : m_count(count), m_bytes(std::move(bytes)) {}
    template <typename T>
    void Add(const T& value)
    {
        Ocp1Writer w(m_bytes);
        ocp1::marshal(w, value);
        ++m_count;
    }
    OcaUint8 GetParameterCount() const { return m_count; }
    const std::vector<OcaUint8>& GetBytes() const { return m_bytes; }
    Ocp1Reader GetReader() const { return Ocp1Reader(m_bytes); }
    void Clear()
    {
        m_count = 0;
        m_bytes.clear();
    }

private:
    OcaUint8 m_count = 0;
    std::vector<OcaUint8> m_bytes;
};

class AES70_EXPORT OcaCommandHandlerController {
public:
    static OcaCommandHandlerController& GetInstance();
    // Shuts the instance down (closing every session); the next GetInstance makes a fresh one.
    static void FreeInstance();

    // bufferSize is the smallest PDU the sessions must take; larger ones are accepted too.
    bool Initialize(OcaUint32 bufferSize);
    bool IsInitialized() const;
    void Shutdown();

    // One processing pass: waits up to timeoutMs for work, then delivers every queued
    // completion, notification and connection event on the calling thread.
    void Run(OcaUint32 timeoutMs);

    // A new session id, 0 when the device cannot be reached.
    OcaSessionID Connect(OcaONo networkONo, const Ocp1ConnectParameters& parameters);
    bool Disconnect(OcaSessionID session);
    bool IsConnected(OcaSessionID session) const;

    void SetHeartbeatTime(OcaUint16 seconds);
    OcaUint16 GetHeartbeatTime() const;
    // Time a response may take; about 5 s unless changed.
    void SetResponseTimeout(std::chrono::milliseconds timeout);

    bool RegisterConnectionEstablishedDelegate(IConnectionEstablishedDelegate* d);
    bool UnregisterConnectionEstablishedDelegate(IConnectionEstablishedDelegate* d);
    bool RegisterConnectionLostDelegate(IConnectionLostDelegate* d);
    bool UnregisterConnectionLostDelegate(IConnectionLostDelegate* d);
    bool RegisterKeepAliveDelegate(IKeepAliveDelegate* d);
    bool UnregisterKeepAliveDelegate(IKeepAliveDelegate* d);

    // Blocks until the response arrives or the time-out passes (Timeout).
    OcaStatus SendCommandWithResponse(OcaSessionID session, OcaONo target, const OcaMethodID& method,
                                      const OcaMessageParameters& in, OcaMessageParameters& out);
    // The handle is stored before the command leaves, so a fast completion always finds it.
    bool BeginSendCommandWithResponse(OcaSessionID session, OcaONo target, const OcaMethodID& method,
                                      const OcaMessageParameters& in, OcaUint32& handle, IAsyncDelegate* delegate,
                                      void* context);
    // Collects a completed asynchronous call; valid inside its CommandCallback.
    OcaStatus EndSendCommandWithResponse(OcaSessionID session, OcaUint32 handle, OcaMessageParameters& out);

    ~OcaCommandHandlerController();
    OcaCommandHandlerController(const OcaCommandHandlerController&) = delete;
    OcaCommandHandlerController& operator=(const OcaCommandHandlerController&) = delete;

    class Impl;

private:
    OcaCommandHandlerController();
    std::unique_ptr<Impl> m_impl;
};
