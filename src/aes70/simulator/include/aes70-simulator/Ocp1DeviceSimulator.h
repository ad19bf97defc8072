#pragma once
// An OCP.1 device on loopback for tests and for driving other controllers: objects of the
// classes in OcaMethods.h, held by blocks, answer gets and sets, subscribers get property-changed
// notifications, keep-alives follow the controller's heartbeat (a controller silent for three
// heartbeats is dropped), sessions may be TLS with a pre-shared key, and a test can drop or
// silence the connections.

#include <aes70/OcaMethods.h>
#include <aes70/Ocp1Message.h>
#include <aes70/Ocp1Stream.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace aes70::sim {

class Ocp1DeviceSimulator {
public:
    // Port 0 picks a free one; the simulator always binds 127.0.0.1.
    explicit Ocp1DeviceSimulator(std::uint16_t port = 0);
    ~Ocp1DeviceSimulator();
    Ocp1DeviceSimulator(const Ocp1DeviceSimulator&) = delete;
    Ocp1DeviceSimulator& operator=(const Ocp1DeviceSimulator&) = delete;

    // Before start: from then on only TLS-PSK sessions of that identity and key are accepted.
    void setPreSharedKey(const std::string& identity, const std::vector<OcaUint8>& key);
    bool start();
    void stop();
    std::uint16_t port() const { return m_port; }

    // className as in OcaMethods.h ("Gain", "Mute", "AudioLevelSensor", ...), case-insensitive;
    // owner is the block that holds the object (managers belong to none).
    // The device, firmware and subscription managers and the root block always exist.
    bool addObject(const std::string& className, OcaONo ono, const std::string& role = {},
                   OcaONo owner = OCA_ROOT_BLOCK_ONO);
    static std::vector<std::string> classNames();

    // Typed access to a property's current value (and limits for MinMax properties).
    template <typename T>
    std::optional<T> value(OcaONo ono, const OcaPropertyID& property) const
    {
        auto bytes = rawValue(ono, property, Slot::Value);
        if (!bytes)
            return std::nullopt;
        Ocp1Reader r(*bytes);
        T v{};
        if (!ocp1::unmarshal(r, v))
            return std::nullopt;
        return v;
    }
    // Sets the value as the device itself would; subscribers are notified when it changed.
    template <typename T>
    bool setValue(OcaONo ono, const OcaPropertyID& property, const T& v)
    {
        return setRawValue(ono, property, Slot::Value, ocp1::encode(v), true);
    }
    template <typename T>
    bool setLimits(OcaONo ono, const OcaPropertyID& property, const T& min, const T& max)
    {
        return setRawValue(ono, property, Slot::Min, ocp1::encode(min), false) &&
               setRawValue(ono, property, Slot::Max, ocp1::encode(max), false);
    }

    // Every later call of that method on that object answers with status (OK clears it).
    void setMethodStatus(OcaONo ono, const OcaMethodID& method, OcaStatus status);
    // Closes every controller connection at once.
    void dropConnections();
    // A silent device reads but never answers and sends no keep-alives.
    void setSilent(bool silent);
    // The device's own logic behind a controller's set, run under the simulator's lock after the
    // set changed a property: it may change other properties through valueOf (the encoded value,
    // null when there is none), as a device keeps values that depend on each other in step.
    using ValueOf = std::function<std::vector<OcaUint8>*(OcaONo, const OcaPropertyID&)>;
    void onControllerSet(std::function<void(OcaONo, const OcaPropertyID&, const ValueOf&)> logic);

    std::size_t connectionCount() const;
    std::size_t subscriptionCount() const;
    // Commands received from controllers, in arrival order.
    std::vector<Ocp1Command> receivedCommands() const;
    // The raw PDUs received, sync byte included.
    std::vector<std::vector<OcaUint8>> receivedPdus() const;
    std::size_t keepAlivesReceived() const;
    // Connections ended in or by the TLS handshake (wrong key or identity, no TLS, time-out).
    std::size_t handshakeFailures() const;
    // Controllers dropped because they sent nothing for three heartbeats.
    std::size_t silentControllersDropped() const;
    // Waits (bounded) until pred holds under the simulator's lock.
    bool waitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout) const;

    enum class Slot { Value, Min, Max };

private:
    struct Property;
    struct Object;
    struct Subscription;
    struct Client;

    std::optional<std::vector<OcaUint8>> rawValue(OcaONo ono, const OcaPropertyID& property, Slot slot) const;
    bool setRawValue(OcaONo ono, const OcaPropertyID& property, Slot slot, std::vector<OcaUint8> bytes, bool notify);
    void loop();
    void acceptLocked();
    void serviceClientLocked(Client& client, std::vector<OcaUint8>& buffer);
    void readClientLocked(Client& client, std::vector<OcaUint8>& buffer);
    void timersLocked();
    void handleCommand(Client& client, const Ocp1Command& command, bool respond);
    Ocp1Response execute(Client& client, const Ocp1Command& command);
    void notifyLocked(OcaONo ono, const OcaPropertyID& property, const std::vector<OcaUint8>& value);
    void sendLocked(Client& client, const std::vector<OcaUint8>& pdu);
    void closeClientLocked(Client& client);
    bool addObjectLocked(const std::string& className, OcaONo ono, const std::string& role, OcaONo owner);
    void membersLocked(OcaONo block, bool recursive, std::vector<OcaUint8>& items, OcaUint16& count) const;

    std::uint16_t m_port;
    int m_listenFd = -1;
    int m_wakeFd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::map<OcaONo, std::unique_ptr<Object>> m_objects;
    std::vector<std::unique_ptr<Client>> m_clients;
    std::map<std::pair<OcaONo, std::pair<OcaUint16, OcaUint16>>, OcaStatus> m_methodStatus;
    bool m_silent = false;
    std::vector<Ocp1Command> m_commands;
    std::vector<std::vector<OcaUint8>> m_pdus;
    std::function<void(OcaONo, const OcaPropertyID&, const ValueOf&)> m_onSet;
    std::size_t m_keepAlives = 0;
    std::size_t m_handshakeFailures = 0;
    std::size_t m_silentDropped = 0;
    std::string m_pskIdentity;
    std::vector<OcaUint8> m_psk; // empty: plain sessions
};

} // namespace aes70::sim
