#include <quibeldevices-serial/SerialPortEnumerator.h>

#include <QSerialPortInfo>

namespace quibel::devices {

ISerialPortEnumerator::~ISerialPortEnumerator() = default;

std::vector<SerialPortDescription> QtSerialPortEnumerator::availablePorts()
{
    std::vector<SerialPortDescription> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortDescription p;
        p.portName = info.portName().toStdString();
        p.description = info.description().toStdString();
        p.manufacturer = info.manufacturer().toStdString();
        p.hasVendorIdentifier = info.hasVendorIdentifier();
        p.vendorIdentifier = info.vendorIdentifier();
        p.hasProductIdentifier = info.hasProductIdentifier();
        p.productIdentifier = info.productIdentifier();
        p.busy = info.isBusy();
        ports.push_back(std::move(p));
    }
    return ports;
}

} // namespace quibel::devices
