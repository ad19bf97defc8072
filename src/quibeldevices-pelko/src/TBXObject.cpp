/*
 * Reads and writes one device parameter over a shared serial port, blocking until the exchange
 * ends. Each operation has two steps in a fixed order, sending a frame and then reading the answer
 * for the same address, object id and sub-index. A missing port or a failure in either step gives
 * REQUEST_FAILED.
 */
#include <quibeldevices-pelko/TBXDevice.h>
#include <quibeldevices-pelko/TBXObject.h>

#include <QSerialPort>

#include <utility>

namespace quibel::devices::tbx {

namespace {
// Passed separately to the sending and the reading step, so the two do not share one allowance.
constexpr int kTimeout = 5000;
}

TBXObject::TBXObject(std::uint16_t address, std::uint32_t objectId, std::uint32_t subIndex, std::uint32_t flags,
                     int index)
    : IObject(flags, index), m_address(address), m_objectId(objectId), m_subIndex(subIndex)
{
}

TBXObject::~TBXObject() = default;

void TBXObject::setSerialPort(std::shared_ptr<QSerialPort> port)
{
    m_serialPort = std::move(port);
}

common::ObjectStatus TBXObject::ReadSync(char* buffer, int size)
{
    // Our own share, so the port outlives the exchange whatever the driver does meanwhile.
    const auto port = m_serialPort;
    if (!port)
        return common::REQUEST_FAILED;
    // A read request has no payload, hence the null pointer and zero size.
    if (!TBXDevice::RequestTBXParameter(port, m_address, m_objectId, m_subIndex, nullptr, 0, kTimeout))
        return common::REQUEST_FAILED;
    if (!TBXDevice::ReadTBXMessage(port, m_address, m_objectId, m_subIndex, buffer, size, kTimeout))
        return common::REQUEST_FAILED;
    return common::OK;
}

common::ObjectStatus TBXObject::SendSync(char* buffer, int size)
{
    const auto port = m_serialPort;
    if (!port)
        return common::REQUEST_FAILED;
    if (!TBXDevice::WriteTBXParameter(port, m_address, m_objectId, m_subIndex, buffer, size, kTimeout))
        return common::REQUEST_FAILED;
    // The write counts as done only once its answer was read. The same buffer goes to both steps,
    // so it must stay valid until the return.
    if (!TBXDevice::ReadTBXMessage(port, m_address, m_objectId, m_subIndex, buffer, size, kTimeout))
        return common::REQUEST_FAILED;
    return common::OK;
}

} // namespace quibel::devices::tbx
