/*
 * Reads one SUPERMETER record from a device over AES70, either blocking or asynchronously, and
 * keeps the last good copy in a buffer. Both paths of the proxy, the direct Get and the begin/end
 * pair, decode the answer through one helper that checks status and size before it copies.
 * ReadSync stores the result itself; ReadAsync records a handle, and CommandCallback finishes the
 * read that this handle belongs to. The mutex guards the buffer and the pending handle, and a
 * failed read leaves the buffer as it was.
 */
#include <quibeldevices-pelko/OcaDriverObjects.h>

#include <quibelcommon-log/Log.h>

#include <aes70/OcaProxyCall.h>

#include <cstring>

namespace quibel::devices::pelko {

namespace {

OcaMethodID readingMethod()
{
    // The definition level is the number of fields in the class ID, so it follows the depth of the
    // class; a class ID of four fields would give method 1 at level 4.
    return OcaMethodID(meterReadingClassId.GetFieldCount(), 1);
}

// Longer answers are taken by their first bytes; shorter ones are refused.
OcaStatus takeReading(OcaStatus status, const OcaBlob& blob, SUPERMETER& out)
{
    if (status != OcaStatus::OK)
        return status;
    // Checked before the copy, which would otherwise run past the end of a short blob; on refusal
    // out keeps its value.
    if (blob.GetDataSize() < sizeof(SUPERMETER))
        return OcaStatus::ParameterError;
    std::memcpy(&out, blob.GetData(), sizeof(SUPERMETER));
    return OcaStatus::OK;
}

} // namespace

OcaStatus MeterReadingProxy::GetReading(OcaSessionID session, OcaONo objectNumber, SUPERMETER& out)
{
    OcaBlob blob;
    // The blob is bound by reference, so the helper sees what get stored in it.
    return takeReading(aes70::detail::get(session, objectNumber, readingMethod(), blob), blob, out);
}

bool MeterReadingProxy::BeginGetReading(OcaSessionID session, OcaONo objectNumber, OcaUint32& handle,
                                        IAsyncDelegate* delegate, void* context)
{
    return aes70::detail::begin(session, objectNumber, readingMethod(), handle, delegate, context);
}

OcaStatus MeterReadingProxy::EndGetReading(OcaSessionID session, OcaUint32 handle, SUPERMETER& out)
{
    OcaBlob blob;
    return takeReading(aes70::detail::end(session, handle, blob), blob, out);
}

SuperMeterGetReadingObject::SuperMeterGetReadingObject(const std::uint16_t& session, std::uint32_t objectNumber,
                                                       std::uint32_t flags, int index)
    : OcaObject(session, objectNumber, flags, index), m_buffer()
{
}

SuperMeterGetReadingObject::~SuperMeterGetReadingObject()
{
    unsubscribeForDestruction();
}

common::ObjectStatus SuperMeterGetReadingObject::ReadSync()
{
    if (writePending)
        return common::WRITE_PENDING;
    SUPERMETER reading = fetchValue();
    // Runs without m_mutex held, so other threads can still fetch the old value while the request
    // is under way.
    const OcaStatus status = MeterReadingProxy::GetReading(session(), m_objectNumber, reading);
    m_lastStatus = static_cast<std::uint32_t>(status);
    if (status != OcaStatus::OK)
        return common::REQUEST_FAILED;
    updateValue(reading);
    return common::OK;
}

common::ObjectStatus SuperMeterGetReadingObject::ReadAsync()
{
    if (writePending)
        return common::WRITE_PENDING;
    // Held until the handle is stored: a completion that arrives at once on another thread waits
    // here and then finds its handle.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!MeterReadingProxy::BeginGetReading(session(), m_objectNumber, m_pendingReadHandle, this, nullptr))
        return common::READ_NOT_STARTED;
    return common::OK;
}

// The meter is read only.
common::ObjectStatus SuperMeterGetReadingObject::SendAsync()
{
    return common::OK;
}

common::ObjectStatus SuperMeterGetReadingObject::SendSync()
{
    return common::OK;
}

void SuperMeterGetReadingObject::CommandCallback(OcaUint32 handle, void*)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Zero means that no read is pending. A zero or foreign handle leaves buffer, status and
        // result alone, and the reset below makes a repeated completion fall through too.
        if (handle != 0 && handle == m_pendingReadHandle) {
            SUPERMETER reading = m_buffer;
            const OcaStatus status = MeterReadingProxy::EndGetReading(session(), handle, reading);
            m_lastStatus = static_cast<std::uint32_t>(status);
            m_pendingReadHandle = 0;
            if (status == OcaStatus::OK)
                m_buffer = reading;
            m_asyncResult = status == OcaStatus::OK ? common::OK : common::READ_FAILED;
        }
    }
    // Loaded as an atomic, so the logging can run after the lock is released.
    const auto last = static_cast<OcaStatus>(m_lastStatus.load());
    if (last != OcaStatus::OK)
        BOOST_LOG_SEV(::quibel::common::log::aes70CoreLogger(), ::quibel::common::log::TRACE)
            << __FILE__ << " " << __LINE__ << " status error " << ValueToString(last);
}

SUPERMETER SuperMeterGetReadingObject::fetchValue() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_buffer;
}

void SuperMeterGetReadingObject::updateValue(const SUPERMETER& value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_buffer = value;
}

// index1 is passed on twice, with index2 for the binding and again as the object's own index.
SuperMeterGetReadingObjectT::SuperMeterGetReadingObjectT(PelkoData& data, const std::uint16_t& session,
                                                         std::uint32_t objectNumber, std::uint32_t flags, int index1,
                                                         int index2)
    : OcaBinding(data, index1, index2, session, objectNumber, flags, index1)
{
}

SuperMeterGetReadingObjectT::~SuperMeterGetReadingObjectT() = default;

} // namespace quibel::devices::pelko
