#pragma once
// The one read/write protocol of every OCA wrapper, written once over an Access type that names the
// proxy calls of one AES70 property (or method) and the cached value they move.

#include <quibeldevices-vanto/OcaObject.h>

#include <aes70/OcaProxies.h>
#include <quibelcommon-log/Log.h>

#include <functional>
#include <type_traits>

namespace quibel::devices::vanto {

namespace access {
using Session = std::uint16_t;

// Defaults an Access type may override: no event handler, every operation it defines present.
struct NoEvents {
    static constexpr std::uint32_t kHandler = 0;
    using Event = void;
    // A set that learns something from the device (an assigned id) writes it back to the cache.
    static constexpr bool kSetWritesBack = false;
};

// The setter half of a property: absent when Set is null. Manager calls take no object number.
template <bool Addressed, auto Set, auto BeginSet, auto EndSet>
struct Writer : NoEvents {
    static constexpr bool kWrite = !std::is_same_v<decltype(Set), std::nullptr_t>, kWriteAsync = kWrite;
    template <typename Cache>
    static OcaStatus set(Session s, OcaONo o, const Cache& c)
    {
        if constexpr (!kWrite)
            return OcaStatus::NotImplemented;
        else if constexpr (Addressed)
            return Set(s, o, c.value);
        else
            return Set(s, c.value);
    }
    template <typename Cache>
    static bool beginSet(Session s, OcaONo o, const Cache& c, OcaUint32& h, IAsyncDelegate* d)
    {
        if constexpr (!kWrite)
            return false;
        else if constexpr (Addressed)
            return BeginSet(s, o, c.value, h, d, nullptr);
        else
            return BeginSet(s, c.value, h, d, nullptr);
    }
    template <typename Cache>
    static OcaStatus endSet(Session s, OcaUint32 h, Cache&)
    {
        if constexpr (!kWrite)
            return OcaStatus::NotImplemented;
        else
            return EndSet(s, h);
    }
};

// A property read with value, minimum and maximum, optionally written with its setter.
template <typename T, typename L, auto Get, auto BeginGet, auto EndGet, auto Set = nullptr, auto BeginSet = nullptr,
          auto EndSet = nullptr>
struct Ranged : Writer<true, Set, BeginSet, EndSet> {
    struct Cache {
        T value{};
        L min{};
        L max{};
    };
    static constexpr bool kRead = true, kReadAsync = true;
    static OcaStatus get(Session s, OcaONo o, Cache& c) { return Get(s, o, c.value, c.min, c.max); }
    static bool beginGet(Session s, OcaONo o, OcaUint32& h, IAsyncDelegate* d) { return BeginGet(s, o, h, d, nullptr); }
    static OcaStatus endGet(Session s, OcaUint32 h, Cache& c) { return EndGet(s, h, c.value, c.min, c.max); }
};

// A property read as one value.
template <typename T, auto Get, auto BeginGet, auto EndGet, auto Set = nullptr, auto BeginSet = nullptr,
          auto EndSet = nullptr>
struct Plain : Writer<true, Set, BeginSet, EndSet> {
    struct Cache {
        T value{};
    };
    static constexpr bool kRead = true, kReadAsync = true;
    static OcaStatus get(Session s, OcaONo o, Cache& c) { return Get(s, o, c.value); }
    static bool beginGet(Session s, OcaONo o, OcaUint32& h, IAsyncDelegate* d) { return BeginGet(s, o, h, d, nullptr); }
    static OcaStatus endGet(Session s, OcaUint32 h, Cache& c) { return EndGet(s, h, c.value); }
};

// A manager property: the manager's object number is fixed, so the calls take the session only.
template <typename T, auto Get, auto BeginGet, auto EndGet, auto Set = nullptr, auto BeginSet = nullptr,
          auto EndSet = nullptr>
struct Manager : Writer<false, Set, BeginSet, EndSet> {
    struct Cache {
        T value{};
    };
    static constexpr bool kRead = true, kReadAsync = true;
    static OcaStatus get(Session s, OcaONo, Cache& c) { return Get(s, c.value); }
    static bool beginGet(Session s, OcaONo, OcaUint32& h, IAsyncDelegate* d) { return BeginGet(s, h, d, nullptr); }
    static OcaStatus endGet(Session s, OcaUint32 h, Cache& c) { return EndGet(s, h, c.value); }
};

// Adds property-change events through the service's handler of that class.
template <typename Base, std::uint32_t Handler, typename EventValue>
struct WithEvents : Base {
    static constexpr std::uint32_t kHandler = Handler;
    using Event = EventValue;
    static void store(typename Base::Cache& c, const EventValue& v) { c.value = v; }
};
} // namespace access

template <typename Access>
class OcaValueObject : public OcaObject, public IAsyncDelegate {
public:
    using Cache = typename Access::Cache;

    OcaValueObject(const std::uint16_t& session, std::uint32_t objectNumber, std::uint32_t flags, int index)
        : OcaObject(session, objectNumber, flags, index)
    {
    }
    ~OcaValueObject() override { unsubscribeForDestruction(); }

    ObjectStatus SendSync() override
    {
        if constexpr (!Access::kWrite) {
            return common::OK;
        } else {
            Cache value = cache();
            const OcaStatus status = Access::set(session(), m_objectNumber, value);
            m_lastStatus = static_cast<std::uint32_t>(status);
            if constexpr (Access::kSetWritesBack) {
                if (status == OcaStatus::OK) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_cache = std::move(value);
                }
            }
            writePending = false;
            return status == OcaStatus::OK ? common::OK : common::REQUEST_FAILED;
        }
    }

    ObjectStatus ReadSync() override
    {
        if constexpr (!Access::kRead) {
            return common::OK;
        } else {
            if (writePending)
                return common::WRITE_PENDING;
            Cache value = cache();
            const OcaStatus status = Access::get(session(), m_objectNumber, value);
            m_lastStatus = static_cast<std::uint32_t>(status);
            if (status != OcaStatus::OK)
                return common::REQUEST_FAILED;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_cache = std::move(value);
            return common::OK;
        }
    }

    ObjectStatus SendAsync() override
    {
        if constexpr (!Access::kWriteAsync) {
            return common::OK;
        } else {
            writePending = true;
            // Held across the start so the completion cannot look at the handle before it is stored.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!Access::beginSet(session(), m_objectNumber, m_cache, m_pendingWriteHandle, this))
                return common::SEND_NOT_STARTED;
            return common::OK;
        }
    }

    ObjectStatus ReadAsync() override
    {
        if constexpr (!Access::kReadAsync) {
            return common::OK;
        } else {
            if (writePending)
                return common::WRITE_PENDING;
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!Access::beginGet(session(), m_objectNumber, m_pendingReadHandle, this))
                return common::READ_NOT_STARTED;
            return common::OK;
        }
    }

    void CommandCallback(OcaUint32 handle, void*) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (handle != 0 && handle == m_pendingWriteHandle) {
                const OcaStatus status = Access::endSet(session(), handle, m_cache);
                m_lastStatus = static_cast<std::uint32_t>(status);
                m_pendingWriteHandle = 0;
                writePending = false;
                m_asyncResult = status == OcaStatus::OK ? common::OK : common::SEND_FAILED;
            } else if (handle != 0 && handle == m_pendingReadHandle) {
                Cache value = m_cache;
                const OcaStatus status = Access::endGet(session(), handle, value);
                m_lastStatus = static_cast<std::uint32_t>(status);
                if (status == OcaStatus::OK)
                    m_cache = std::move(value);
                m_pendingReadHandle = 0;
                m_asyncResult = status == OcaStatus::OK ? common::OK : common::READ_FAILED;
            }
        }
        const auto last = static_cast<OcaStatus>(m_lastStatus.load());
        if (last != OcaStatus::OK)
            BOOST_LOG_SEV(::quibel::common::log::aes70CoreLogger(), ::quibel::common::log::TRACE)
                << __FILE__ << " " << __LINE__ << " status error " << ValueToString(last);
    }

    using OcaObject::Subscribe;
    ObjectStatus Subscribe(IVantoService* service) override
    {
        if constexpr (Access::kHandler == 0) {
            return OcaObject::Subscribe(service);
        } else {
            if (!service)
                return common::SUBSCRIBE_FAILED;
            if (!SubscribeObject(session(), Access::kHandler, m_objectNumber,
                                 OcaRootProxy::EventHandler::GetPropertyChangedEventID(),
                                 OcaEventHandler::GetOnEventMethodID()))
                return common::SUBSCRIBE_FAILED;
            using Event = typename Access::Event;
            std::function<void(Event)> callback = [guard = m_guard](Event value) {
                guard->deliver([&](void* target) { static_cast<OcaValueObject*>(target)->onEvent(value); });
            };
            return OcaObject::Subscribe(service, boost::any(callback));
        }
    }

protected:
    Cache cache() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_cache;
    }
    template <typename F>
    auto withCache(F&& f) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(m_cache);
    }
    template <typename F>
    void changeCache(F&& f)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        f(m_cache);
    }

    Cache m_cache{};

private:
    template <typename Event>
    void onEvent(const Event& value)
    {
        // A value from the device must not overwrite one that waits to be confirmed.
        if (writePending)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            Access::store(m_cache, value);
        }
        changed();
    }
};

} // namespace quibel::devices::vanto
