/*
 * Runs a device's RunLoop on a thread of its own, which goOnline starts and goOffline stops, and
 * queues objects to write or read while the state is ONLINE. stateChanged stores the state that
 * goOnline and both push methods test.
 */
#include <quibeldevices-pelko/Device.h>

namespace quibel::devices {

namespace common {

Device::Device(const boost::uuids::uuid& id) : id(id) {}

Device::~Device()
{
    // A derived class whose RunLoop the thread runs must stop it in its own destructor already.
    goOffline();
    std::lock_guard<std::mutex> lock(m_threadMutex);
    if (thread.joinable())
        thread.join();
}

boost::uuids::uuid Device::getId() const
{
    return id;
}

void Device::setConnection(const std::string& value)
{
    if (&value != &connection)
        connection = value;
}

bool Device::goOnline(bool readConfiguration)
{
    const State current = state;
    if (current != OFFLINE && current != GOTO_SLEEP)
        return true;
    std::lock_guard<std::mutex> lock(m_threadMutex);
    // A loop that has ended leaves its thread joinable, and assigning over a joinable std::thread
    // would terminate the program.
    if (thread.joinable())
        thread.join();
    running = true;
    goingOffline = false;
    stopAfterSleep = false;
    thread = std::thread([this, readConfiguration] { RunLoop(readConfiguration); });
    return true;
}

void Device::goOffline()
{
    if (!running.exchange(false))
        return;
    goingOffline = true;
    stopAfterSleep = true;
    std::lock_guard<std::mutex> lock(m_threadMutex);
    // On the loop's own thread a join would wait for itself; the thread then stays joinable for a
    // later goOnline or the destructor.
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id())
        thread.join();
}

void Device::stateChanged(State value, std::string, float)
{
    state = value;
}

bool Device::pushWrite(std::shared_ptr<IObject> object)
{
    if (!object || state != ONLINE)
        return false;
    object->writePending = true;
    writeQueue.push(object);
    return true;
}

void Device::pushRead(std::shared_ptr<IObject> object)
{
    if (object && state == ONLINE)
        readQueue.push(object);
}

} // namespace common

AmplifierDevice::~AmplifierDevice() = default;

} // namespace quibel::devices
