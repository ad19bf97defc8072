#pragma once
// The generic device under every amplifier driver (connection string, run flags, state, object
// list, read and write queues, driver mutex) and the amplifier's own write and poll queues.

#include <quibeldevices-pelko/ObjectMessageQueue.h>
#include <quibeldevices-pelko/quibeldevices-pelko_export.h>

#include <quibeldevices-common/IObject.h>

#include <boost/uuid/uuid.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quibel::devices {

namespace common {

// Connection state of a device, as its run loop walks through it.
enum State : std::int32_t {
    OFFLINE = 0,
    CONNECTING = 1,
    WAIT_SESSION = 2,
    SESSION_CREATED = 3,
    CONFIGURED = 4,
    ONLINE = 5,
    DISCONNECTING = 6,
    // 7 is never set.
    SESSION_CLOSED = 8,
    GOTO_SLEEP = 9,
    ABORT = 10,
    FIRMWARE_UPDATE = 11,
    FIRMWARE_UPDATE_ERROR = 12,
    FIRMWARE_UPDATE_FINISHED = 13,
    DEVICEPRESET_INCOMPATIBLE = 14,
};

class QUIBELDEVICES_PELKO_EXPORT Device {
public:
    explicit Device(const boost::uuids::uuid& id);
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    // Stops and joins a thread the base goOnline started.
    virtual ~Device();

    virtual void SubscribeObjects() {}
    virtual void UnsubscribeObjects() {}
    virtual boost::uuids::uuid getId() const;
    virtual void setConnection(const std::string& connection);
    // Base versions: a std::thread running RunLoop; drivers use their own thread instead.
    virtual bool goOnline(bool readConfiguration);
    virtual void goOffline();
    virtual void stateChanged(State state, std::string text, float progress);
    // Queue a write (read) of the object while ONLINE; a write is refused (false) otherwise.
    virtual bool pushWrite(std::shared_ptr<IObject> object);
    virtual void pushRead(std::shared_ptr<IObject> object);
    virtual void RunLoop(bool /*readConfiguration*/) {}

    std::string connection;
    std::thread thread;
    // Shared with the driver thread without a lock.
    std::atomic<bool> running{false};
    std::atomic<bool> goingOffline{false};
    std::atomic<bool> stopAfterSleep{false};
    std::atomic<State> state{OFFLINE};
    std::vector<std::shared_ptr<IObject>> objects;
    ObjectMessageQeue<IObject> readQueue;
    ObjectMessageQeue<IObject> writeQueue;
    // Guards the driver's data mirror and value objects; bindings nest, hence recursive.
    std::recursive_mutex mutex;
    boost::uuids::uuid id;

private:
    // Guards `thread` between goOnline and goOffline callers.
    std::mutex m_threadMutex;
};

} // namespace common

// The amplifier's queues beside the generic ones.
class QUIBELDEVICES_PELKO_EXPORT AmplifierDevice {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    AmplifierDevice() = default;
    AmplifierDevice(const AmplifierDevice&) = delete;
    AmplifierDevice& operator=(const AmplifierDevice&) = delete;
    virtual ~AmplifierDevice();

    virtual bool processDSPQueue() { return false; }
    virtual bool processDeviceSettingQueue() { return false; }
    virtual bool processParameterPollQueue(TimePoint /*now*/) { return false; }

    common::ObjectMessageQeue<common::IObject> dspQueue;
    common::ObjectMessageQeue<common::IObject> deviceSettingQueue;
    common::ObjectMessageQeue<common::IObject> parameterPollQueue;
    // Steady-clock nanoseconds.
    std::int64_t lastDspWrite = 0;
    std::int64_t lastDeviceSettingWrite = 0;
    std::int64_t lastParameterPoll = 0;
};

} // namespace quibel::devices
