#pragma once
// Base of every device object that exchanges one value with an amplifier over AES70: one object
// of one OCP.1 session, the state of its asynchronous requests and its event subscription.

#include <quibeldevices-common/IObject.h>
#include <quibeldevices-vanto/IVantoService.h>
#include <quibeldevices-vanto/quibeldevices-vanto_export.h>

#include <aes70/OcaTypes.h>

#include <boost/any.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace quibel::devices::vanto {

using common::ObjectStatus;

namespace detail {
// Event callbacks reach their object only through this guard, which the object closes when it dies
// (recursive, so a slot of the object's changed signal may even destroy the object).
class QUIBELDEVICES_VANTO_EXPORT CallbackGuard {
public:
    explicit CallbackGuard(void* target) : m_target(target) {}
    template <typename F>
    void deliver(F&& f)
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_target)
            f(m_target);
    }
    void close()
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_target = nullptr;
    }

private:
    std::recursive_mutex m_mutex;
    void* m_target;
};
} // namespace detail

class QUIBELDEVICES_VANTO_EXPORT OcaObject : public common::IObject {
public:
    // session refers to the owner's session id and is read at every call.
    OcaObject(const std::uint16_t& session, std::uint32_t objectNumber, std::uint32_t flags, int index);
    ~OcaObject() override;

    ObjectStatus ReadAsync() override { return common::OK; }
    ObjectStatus SendAsync() override { return common::OK; }
    ObjectStatus ReadSync() override { return common::OK; }
    ObjectStatus SendSync() override { return common::OK; }
    std::uint32_t objectId() const override { return m_objectNumber; }
    std::uint32_t objectStatus() const override { return m_lastStatus; }
    bool test() override { return false; }
    bool fetch() override { return false; }
    void update() override {}
    bool waitingForReadResult() const override;
    bool waitingForWriteResult() const override;

    // Registers the callback under (session, object number); refused (1) without a service.
    virtual ObjectStatus Subscribe(IVantoService* service, boost::any callback);
    // Subscribes the device object's property changes; the base has no events and returns 0.
    virtual ObjectStatus Subscribe(IVantoService* service);
    virtual bool isSubscribed() const;
    // Removes the callback (refused with 1 without a service); the subscription on the device stays.
    virtual ObjectStatus Unsubscribe(IVantoService* service);

    // 0, or 5 / 6 after a failed asynchronous write / read.
    std::uint32_t asyncResult() const { return m_asyncResult; }

protected:
    std::uint16_t session() const { return m_session; }
    // Closes the event path and removes the callback; derived destructors call it before their
    // cached value goes away, so no event reaches a half-destroyed object.
    void unsubscribeForDestruction();

    const std::uint16_t& m_session;
    const std::uint32_t m_objectNumber;
    bool m_subscribed = false;
    // Guards the handles and the derived cached value between the owner's thread and the worker.
    mutable std::mutex m_mutex;
    std::uint32_t m_pendingReadHandle = 0;
    std::uint32_t m_pendingWriteHandle = 0;
    std::atomic<std::uint32_t> m_lastStatus{0};
    std::atomic<std::uint32_t> m_asyncResult{0};
    std::shared_ptr<detail::CallbackGuard> m_guard;

private:
    IVantoService* m_service = nullptr;
    std::uint16_t m_subscribedSession = 0;
};

// Subscribes the handler's method to an event of the emitter on the device (reliable delivery).
QUIBELDEVICES_VANTO_EXPORT bool SubscribeObject(std::uint16_t session, std::uint32_t handlerObjectNumber,
                                                std::uint32_t emitterObjectNumber, const OcaEventID& event,
                                                const OcaMethodID& method);

} // namespace quibel::devices::vanto
