/*
 * Turns short calls such as fireGet into request objects and hands them to the connected
 * transport. The generated overloads all meet in fire, which fills a fresh request step by step
 * (type, method and address, data) and passes it to send. The client owns the transport while the
 * receiver base keeps a plain pointer to the same object, so the two are changed together. Until a
 * connect call has set a transport, send logs the request and drops it.
 */
#include <quibelclient-hux/HuxClient.h>
#include <quibelclient-hux/HuxZmqDealerStrategy.h>
#include <quibelclient-hux/HuxZmqPushPullStrategy.h>

#include <quibelcommon-log/Log.h>

namespace quibel::client {

using common::HuxMethod;

HuxPayload::~HuxPayload() = default;

HuxClient::HuxClient(ActionDispatcher* dispatcher, QObject* parent)
    : HuxReceiver(parent)
    , m_dispatcher(dispatcher)
{
}

HuxClient::~HuxClient()
{
    // Deleted before the receiver part, which never touches it again.
    setStrategy(nullptr);
    // Destroys the transport while the receiver base is still whole, because base parts are torn
    // down only after this body has run.
    m_strategy.reset();
}

void HuxClient::replaceStrategy(const std::function<std::unique_ptr<IHuxClientStrategy>()>& make)
{
    // Read before anything is stopped, since it decides below whether the new transport gets
    // started.
    const bool wasRunning = isRunning();
    if (wasRunning)
        doStop();
    // The old transport still exists while the new one is built, so if make throws, both pointers
    // still name a live object.
    std::unique_ptr<IHuxClientStrategy> strategy = make();
    // This assignment destroys the old transport and leaves the receiver's plain pointer dangling,
    // so setStrategy must follow before anything else uses it.
    m_strategy = std::move(strategy);
    setStrategy(m_strategy.get());
    if (wasRunning)
        doStart();
}

void HuxClient::connect(const QString& endpoint)
{
    // Capturing by reference works because replaceStrategy calls the function before it returns
    // and does not keep it.
    replaceStrategy([&] { return std::make_unique<HuxZmqDealerStrategy>(endpoint); });
}

void HuxClient::connect(const QString& pushEndpoint, const QString& requestEndpoint, const QString& subscribeEndpoint)
{
    replaceStrategy([&] {
        return std::make_unique<HuxZmqPushPullStrategy>(pushEndpoint, requestEndpoint, subscribeEndpoint);
    });
}

void HuxClient::configureRequest(QSharedPointer<HuxRequest>& request)
{
    // Matches the request number of the message model. The codec writes its own constant for the
    // type frame and does not read this field.
    request->type = 1;
}

void HuxClient::configureTarget(QSharedPointer<HuxRequest>& request, HuxMethod method, const QString& resource)
{
    configureTarget(request, method, resource, QString(""));
}

void HuxClient::configureTarget(QSharedPointer<HuxRequest>& request, HuxMethod method, const QString& resource,
                                const QString& target)
{
    request->method = static_cast<std::uint8_t>(method);
    request->resource = resource;
    request->target = target;
}

void HuxClient::configureTarget(QSharedPointer<HuxRequest>& request, HuxMethod method, const QString& resource,
                                const QUuid& target)
{
    // Qt's default text form puts the id in braces. This one is the bare hyphenated form, 36
    // characters long.
    configureTarget(request, method, resource, target.toString(QUuid::WithoutBraces));
}

// Sets the flag and leaves the payload alone, so a request can be marked as having data and still
// carry zero bytes.
void HuxClient::configureData(QSharedPointer<HuxRequest>& request)
{
    request->hasData = 1;
}

void HuxClient::configureData(QSharedPointer<HuxRequest>& request, const QByteArray& bytes)
{
    request->hasData = 1;
    request->payload = bytes;
}

// A non-null uuid is what makes isResponseRequired true. The caller needs the returned id to
// register its response handler under the same key. Requests built by fire skip this step and
// therefore ask for no response.
QUuid HuxClient::configureResponse(QSharedPointer<HuxRequest>& request)
{
    request->uuid = QUuid::createUuid();
    return request->uuid;
}

void HuxClient::send(QSharedPointer<HuxRequest> request, QSharedPointer<HuxPayload> payload) const
{
    request->hasData = 1;
    // A null payload object leaves the request's bytes as they were, but hasData stays 1.
    if (payload)
        request->payload = payload->toByteArray();
    send(std::move(request));
}

void HuxClient::send(QSharedPointer<HuxRequest> request) const
{
    if (!m_strategy) {
        QB_LOG_WARNING << "No connection yet, request dropped: " << request->resource.toStdString() << " "
                       << request->target.toStdString();
        return;
    }
    // Only the pointer is moved. A caller that kept a copy shares the object with the transport's
    // queue and must not change it from here on.
    m_strategy->send(std::move(request));
}

// A null pointer means that the overload was called without that argument. A uuid target takes
// precedence over a text target, and a payload object over raw bytes. Without either target the
// request addresses the whole collection.
void HuxClient::fire(HuxMethod method, const QString& resource, const QString* target, const QUuid* uuidTarget,
                     const QByteArray* bytes, const QSharedPointer<HuxPayload>* payload)
{
    auto request = QSharedPointer<HuxRequest>::create();
    configureRequest(request);
    if (uuidTarget)
        configureTarget(request, method, resource, *uuidTarget);
    else if (target)
        configureTarget(request, method, resource, *target);
    else
        configureTarget(request, method, resource);
    // Tests whether the payload overload was used, not whether it was given an object: a null
    // shared pointer still takes this branch and goes out with hasData 1 and no bytes.
    if (payload) {
        // Only the uuid-target form marks the data itself; send marks it for all three on the wire.
        if (uuidTarget)
            configureData(request);
        send(request, *payload);
        return;
    }
    if (bytes)
        configureData(request, *bytes);
    else
        configureData(request);
    send(request);
}

// Defines nine overloads for one verb: no target, text target or uuid target, each with no data,
// bytes or a payload object. For example, firePut(resource, uuid, bytes) becomes fire(PUT,
// resource, nullptr, &uuid, &bytes, nullptr).
#define QB_HUX_FIRE_DEFINE(name, method)                                                             \
    void HuxClient::name(const QString& resource)                                                    \
    {                                                                                                \
        fire(method, resource, nullptr, nullptr, nullptr, nullptr);                                  \
    }                                                                                                \
    void HuxClient::name(const QString& resource, const QByteArray& bytes)                           \
    {                                                                                                \
        fire(method, resource, nullptr, nullptr, &bytes, nullptr);                                   \
    }                                                                                                \
    void HuxClient::name(const QString& resource, const QSharedPointer<HuxPayload>& payload)         \
    {                                                                                                \
        fire(method, resource, nullptr, nullptr, nullptr, &payload);                                 \
    }                                                                                                \
    void HuxClient::name(const QString& resource, const QString& target)                             \
    {                                                                                                \
        fire(method, resource, &target, nullptr, nullptr, nullptr);                                  \
    }                                                                                                \
    void HuxClient::name(const QString& resource, const QString& target, const QByteArray& bytes)    \
    {                                                                                                \
        fire(method, resource, &target, nullptr, &bytes, nullptr);                                   \
    }                                                                                                \
    void HuxClient::name(const QString& resource, const QString& target,                             \
                         const QSharedPointer<HuxPayload>& payload)                                  \
    {                                                                                                \
        fire(method, resource, &target, nullptr, nullptr, &payload);                                 \
    }                                                                                                \
    void HuxClient::name(const QString& resource, const QUuid& target)                               \
    {                                                                                                \
        fire(method, resource, nullptr, &target, nullptr, nullptr);                                  \
    }                                                                                                \
    void HuxClient::name(const QString& resource, const QUuid& target, const QByteArray& bytes)      \
    {                                                                                                \
        fire(method, resource, nullptr, &target, &bytes, nullptr);                                   \
    }                                                                                                \
    void HuxClient::name(const QString& resource, const QUuid& target,                               \
                         const QSharedPointer<HuxPayload>& payload)                                  \
    {                                                                                                \
        fire(method, resource, nullptr, &target, nullptr, &payload);                                 \
    }

QB_HUX_FIRE_DEFINE(fireGet, HuxMethod::GET)
QB_HUX_FIRE_DEFINE(firePut, HuxMethod::PUT)
QB_HUX_FIRE_DEFINE(firePost, HuxMethod::POST)
QB_HUX_FIRE_DEFINE(fireDel, HuxMethod::DEL)
QB_HUX_FIRE_DEFINE(fireSub, HuxMethod::SUB)
QB_HUX_FIRE_DEFINE(fireUnsub, HuxMethod::UNSUB)

#undef QB_HUX_FIRE_DEFINE

HuxClientFactory::HuxClientFactory(QObject* parent)
    : QObject(parent)
{
}

HuxClientFactory::~HuxClientFactory() = default;

QSharedPointer<HuxClient> HuxClientFactory::doCreate(ActionDispatcher* dispatcher) const
{
    // Created without a parent because the shared pointer is the owner; a QObject parent would
    // delete the client a second time.
    return QSharedPointer<HuxClient>(new HuxClient(dispatcher));
}

HuxClient* HuxClientFactory::doCreate(ActionDispatcher* dispatcher, QObject* parent) const
{
    // Here the parent deletes the client; with a null parent that falls to the caller.
    return new HuxClient(dispatcher, parent);
}

} // namespace quibel::client
