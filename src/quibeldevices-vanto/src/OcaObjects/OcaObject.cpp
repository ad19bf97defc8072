#include <quibeldevices-vanto/OcaObject.h>

#include <aes70/OcaProxies.h>

namespace quibel::devices::vanto {

IVantoService::~IVantoService() = default;

OcaObject::OcaObject(const std::uint16_t& session, std::uint32_t objectNumber, std::uint32_t flags, int index)
    : IObject(flags, index), m_session(session), m_objectNumber(objectNumber),
      m_guard(std::make_shared<detail::CallbackGuard>(this))
{
}

OcaObject::~OcaObject() { unsubscribeForDestruction(); }

void OcaObject::unsubscribeForDestruction()
{
    m_guard->close();
    if (m_subscribed && m_service)
        Unsubscribe(m_service);
}

bool OcaObject::waitingForReadResult() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pendingReadHandle != 0;
}

bool OcaObject::waitingForWriteResult() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pendingWriteHandle != 0;
}

ObjectStatus OcaObject::Subscribe(IVantoService* service, boost::any callback)
{
    if (!service)
        return common::SUBSCRIBE_FAILED;
    m_subscribedSession = session();
    service->AddEventObject(EventObjectKey(m_subscribedSession, m_objectNumber), std::move(callback));
    m_service = service;
    m_subscribed = true;
    return common::OK;
}

ObjectStatus OcaObject::Subscribe(IVantoService*) { return common::OK; }

bool OcaObject::isSubscribed() const { return m_subscribed; }

ObjectStatus OcaObject::Unsubscribe(IVantoService* service)
{
    if (!service)
        return common::SUBSCRIBE_FAILED; // refused without touching anything
    // The key it was registered under, even when the session changed since.
    const std::uint16_t key = m_subscribed ? m_subscribedSession : session();
    service->RemoveEventObject(EventObjectKey(key, m_objectNumber));
    m_subscribed = false;
    m_service = nullptr;
    return common::OK;
}

bool SubscribeObject(std::uint16_t session, std::uint32_t handlerObjectNumber, std::uint32_t emitterObjectNumber,
                     const OcaEventID& event, const OcaMethodID& method)
{
    const OcaEvent ocaEvent(emitterObjectNumber, event);
    const OcaMethod subscriber(handlerObjectNumber, method);
    const OcaStatus status = OcaSubscriptionManagerProxy::AddSubscription(
        session, ocaEvent, subscriber, OcaBlob(), OcaNotificationDeliveryMode::Reliable,
        Ocp1NetworkAddress("", 0).ToNetworkAddress());
    return status == OcaStatus::OK;
}

} // namespace quibel::devices::vanto
