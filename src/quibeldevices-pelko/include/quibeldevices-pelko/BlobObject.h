#pragma once
// Device objects that move one whole packed record as an AES70 blob through the amplifier's
// proprietary blob class, and the binding that every network object of the driver shares.

#include <quibeldevices-pelko/quibeldevices-pelko_export.h>

#include <quibeldevices-vanto/OcaObject.h>

#include <aes70/OcaCommandHandlerController.h>
#include <aes70/OcaTypes.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <type_traits>
#include <utility>

namespace quibel::devices::pelko {

// The amplifier's proprietary classes; their methods live on definition level 5.
QUIBELDEVICES_PELKO_EXPORT extern const OcaClassID blobClassId;
QUIBELDEVICES_PELKO_EXPORT extern const OcaClassID meterReadingClassId;

// Get (5, 1) and set (5, 2) of the blob class. A failure is any status but OK; never throws.
class QUIBELDEVICES_PELKO_EXPORT BlobProxy {
public:
    static OcaStatus GetBlob(OcaSessionID session, OcaONo objectNumber, OcaBlob& out);
    static OcaStatus SetBlob(OcaSessionID session, OcaONo objectNumber, const OcaBlob& blob);
    static bool BeginGetBlob(OcaSessionID session, OcaONo objectNumber, OcaUint32& handle, IAsyncDelegate* delegate,
                             void* context);
    static bool BeginSetBlob(OcaSessionID session, OcaONo objectNumber, const OcaBlob& blob, OcaUint32& handle,
                             IAsyncDelegate* delegate, void* context);
    static OcaStatus EndGetBlob(OcaSessionID session, OcaUint32 handle, OcaBlob& out);
    static OcaStatus EndSetBlob(OcaSessionID session, OcaUint32 handle);
};

// One record T, its bytes unchanged on the wire. Flags 0 and index -1: the driver writes it
// only through its general queue.
template <typename T>
class QUIBEL_DEVICES_COMMON_VISIBLE BlobObject : public vanto::OcaObject, public IAsyncDelegate {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    static constexpr std::size_t kSize = sizeof(T);

    BlobObject(const std::uint16_t& session, std::uint32_t objectNumber)
        : OcaObject(session, objectNumber, 0, -1), m_buffer()
    {
    }
    ~BlobObject() override { unsubscribeForDestruction(); }

    common::ObjectStatus ReadSync() override
    {
        if (writePending)
            return common::WRITE_PENDING;
        OcaBlob blob;
        const OcaStatus status = BlobProxy::GetBlob(session(), m_objectNumber, blob);
        m_lastStatus = static_cast<std::uint32_t>(status);
        // A longer answer is taken by its first bytes, a shorter one refused.
        if (status != OcaStatus::OK || blob.GetDataSize() < kSize)
            return common::REQUEST_FAILED;
        std::lock_guard<std::mutex> lock(m_mutex);
        std::memcpy(&m_buffer, blob.GetData(), kSize);
        return common::OK;
    }

    common::ObjectStatus SendSync() override
    {
        const OcaStatus status = BlobProxy::SetBlob(session(), m_objectNumber, bufferBlob());
        m_lastStatus = static_cast<std::uint32_t>(status);
        writePending = false;
        return status == OcaStatus::OK ? common::OK : common::REQUEST_FAILED;
    }

    common::ObjectStatus ReadAsync() override
    {
        if (writePending)
            return common::WRITE_PENDING;
        // Held across the start so the completion cannot look at the handle before it is stored.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!BlobProxy::BeginGetBlob(session(), m_objectNumber, m_pendingReadHandle, this, nullptr))
            return common::READ_NOT_STARTED;
        return common::OK;
    }

    common::ObjectStatus SendAsync() override
    {
        writePending = true;
        std::lock_guard<std::mutex> lock(m_mutex);
        const OcaBlob blob(reinterpret_cast<const OcaUint8*>(&m_buffer), kSize);
        if (!BlobProxy::BeginSetBlob(session(), m_objectNumber, blob, m_pendingWriteHandle, this, nullptr))
            return common::SEND_NOT_STARTED;
        return common::OK;
    }

    void CommandCallback(OcaUint32 handle, void*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (handle != 0 && handle == m_pendingWriteHandle) {
            const OcaStatus status = BlobProxy::EndSetBlob(session(), handle);
            m_lastStatus = static_cast<std::uint32_t>(status);
            m_pendingWriteHandle = 0;
            writePending = false;
            m_asyncResult = status == OcaStatus::OK ? common::OK : common::SEND_FAILED;
        } else if (handle != 0 && handle == m_pendingReadHandle) {
            OcaBlob blob;
            const OcaStatus status = BlobProxy::EndGetBlob(session(), handle, blob);
            m_lastStatus = static_cast<std::uint32_t>(status);
            m_pendingReadHandle = 0;
            if (status == OcaStatus::OK && blob.GetDataSize() == kSize) {
                std::memcpy(&m_buffer, blob.GetData(), kSize);
                m_asyncResult = common::OK;
            } else {
                m_asyncResult = common::READ_FAILED;
            }
        }
    }

    T fetchValue() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_buffer;
    }
    void updateValue(const T& value)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_buffer = value;
    }

private:
    OcaBlob bufferBlob() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return OcaBlob(reinterpret_cast<const OcaUint8*>(&m_buffer), kSize);
    }

    T m_buffer;
};

namespace detail {

// Binds a network object, whose value lives in its transport's cache, to a T inside Data:
// test, update and fetch through the getter and setter a value object installs.
template <typename Data, typename T, typename Transport>
class QUIBEL_DEVICES_COMMON_VISIBLE OcaBinding : public common::IObjectT<Data, T>, public Transport {
    using Typed = common::IObjectT<Data, T>;

public:
    template <typename... TransportArgs>
    OcaBinding(Data& data, int index1, int index2, TransportArgs&&... args)
        : Typed(data, 0, index1, index2), Transport(std::forward<TransportArgs>(args)...)
    {
    }

    bool test() override { return Typed::test(); }
    void update() override { Typed::update(); }
    // Emits while the record still holds the old value.
    bool fetch() override
    {
        if (!Typed::test())
            return false;
        this->changed();
        this->setter(this->data, this->index1, this->index2, fetchValue());
        return true;
    }

    void updateValue(const T& value) override { Transport::updateValue(value); }
    T fetchValue() override { return Transport::fetchValue(); }
};

} // namespace detail

template <typename Data, typename T>
class QUIBEL_DEVICES_COMMON_VISIBLE BlobObjectT : public detail::OcaBinding<Data, T, BlobObject<T>> {
public:
    // The flags are not kept: blob objects take no part in the driver's other passes.
    BlobObjectT(Data& data, const std::uint16_t& session, std::uint32_t objectNumber, std::uint32_t /*flags*/,
                int index1, int index2)
        : detail::OcaBinding<Data, T, BlobObject<T>>(data, index1, index2, session, objectNumber)
    {
    }
};

} // namespace quibel::devices::pelko
