/*
 * Carries TBX messages over a serial port: sets up and opens the line, writes frames completely,
 * and gathers incoming bytes until a reader object can judge them. A parameter write or request is
 * built in a local frame and passed to WriteTBXMessage; its answer is collected by a separate
 * ReadTBXMessage call with the same object id and sub index. Connect joins the pieces by resolving
 * the port name, claiming and opening the port and reading the welcome message. The device name
 * and version it learns are kept under m_welcomeMutex.
 */
#include <quibeldevices-pelko/TBXDevice.h>
#include <quibeldevices-pelko/TBXFrames.h>

#include <quibeldevices-serial/SerialDeviceDiscoveryService.h>
#include <quibeldevices-serial/SerialPortClaim.h>

#include <quibelcommon-log/Log.h>

#include <QDebug>
#include <QElapsedTimer>
#include <QSerialPort>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace quibel::devices::tbx {

namespace {

constexpr int kLinkTimeout = 5000;
constexpr int kPollStep = 50;
constexpr int kWelcomeTimeout = 2000;

std::string nameOf(const TBXDevice::SerialPortPtr& port)
{
    return port->portName().toStdString();
}

// Every link report goes out twice: as a Qt message and as a DEBUG record.
void report(const char* function, const std::string& qtText, const std::string& record)
{
    // The text goes in as an argument and not as the format, so a percent sign in it is printed
    // and not interpreted.
    qDebug("%s", qtText.c_str());
    BOOST_LOG_SEV(quibel::common::log::globalDefaultLogger(), quibel::common::log::DEBUG)
        << "[quibel::devices::tbx::TBXDevice::" << function << "] " << record;
}

// Waits up to one poll step for data; a wait that fails early still takes its step, so a port
// in error does not spin the thread until the time-out.
bool waitStep(QSerialPort& port)
{
    QElapsedTimer step;
    step.start();
    // Buffered bytes are tested first because waitForReadyRead waits for new data and would let
    // bytes that are already here lie.
    if (port.bytesAvailable() > 0 || port.waitForReadyRead(kPollStep))
        return true;
    // A wait that fails after 3 ms sleeps the other 47, which keeps the caller's loop at one turn
    // per 50 ms.
    const qint64 left = kPollStep - step.elapsed();
    if (left > 0)
        QThread::msleep(static_cast<unsigned long>(left));
    return false;
}

} // namespace

TBXDevice::TBXDevice(const boost::uuids::uuid& id) : Device(id), AmplifierDevice(), QThread(nullptr) {}

TBXDevice::~TBXDevice() = default;

boost::signals2::connection TBXDevice::onDeviceStateChanged(const StateSignal::slot_type& slot)
{
    return stateSignal.connect(slot);
}

void TBXDevice::registerSerialService(SerialDeviceDiscoveryService* service)
{
    serialService = service;
}

std::string TBXDevice::deviceName() const
{
    // The copy for the caller is made while the lock is held, so a concurrent update cannot change
    // the string halfway through.
    std::lock_guard<std::mutex> lock(m_welcomeMutex);
    return m_deviceName;
}

std::string TBXDevice::deviceVersion() const
{
    std::lock_guard<std::mutex> lock(m_welcomeMutex);
    return m_deviceVersion;
}

bool TBXDevice::openSerialport(SerialPortPtr port, std::string portName)
{
    // An open port is refused, so every reopening has to close it first; a retry loop on a port
    // left open could not succeed.
    if (!port || port->isOpen())
        return false;
    port->setPortName(QString::fromStdString(portName));
    port->setFlowControl(QSerialPort::NoFlowControl);
    port->setBaudRate(QSerialPort::Baud19200, QSerialPort::AllDirections);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    if (!port->open(QIODevice::ReadWrite))
        return false;
    // The DTR calls fail on ports without modem lines (a pseudo-terminal): that is no failure of
    // the open, and the error they leave must not colour later reports.
    if (port->isDataTerminalReady())
        port->setDataTerminalReady(false);
    // Old bytes are dropped before DTR rises. Clearing after the rise could throw away the start
    // of what the device sends in response.
    port->clear(QSerialPort::AllDirections);
    port->setTextModeEnabled(false);
    // Holds DTR low for 100 ms so that raising it gives the device a distinct edge.
    QThread::msleep(100);
    port->setDataTerminalReady(true);
    port->clearError();
    return true;
}

bool TBXDevice::closeSerialport(SerialPortPtr port)
{
    // A null port is skipped and the result is true either way, so it says nothing about the port.
    if (port)
        port->close();
    return true;
}

bool TBXDevice::WriteTBXMessage(SerialPortPtr port, std::uint16_t, char* frame, int size, int timeout)
{
    if (!port || size <= 0)
        return false;
    const std::string name = nameOf(port);
    // write only queues the bytes; how many it took is judged further down, after the queue has
    // drained.
    const qint64 accepted = port->write(frame, size);

    // Until every byte has left, within the one time-out.
    QElapsedTimer timer;
    timer.start();
    bool written = port->waitForBytesWritten(timeout);
    // One successful wait may cover just a part of the frame. Each further wait gets what is left:
    // with a time-out of 5000 ms and 1200 ms gone, 3800 ms.
    while (written && port->bytesToWrite() > 0) {
        const qint64 left = timeout - timer.elapsed();
        written = left > 0 && port->waitForBytesWritten(static_cast<int>(left));
    }
    if (!written) {
        report("WriteTBXMessage", "WriteTBXMessage: waitForBytesWritten returned false",
               "WriteTBXMessage: waitForBytesWritten returned false " + name + " bytes written: 0");
        return false;
    }
    // Reached when all queued bytes went out but fewer than size had been queued: the peer holds a
    // truncated frame, so the write counts as failed.
    if (accepted != size) {
        qDebug() << "WriteTBXMessage: byteswritten != towrite" << port->errorString() << port->portName();
        BOOST_LOG_SEV(quibel::common::log::globalDefaultLogger(), quibel::common::log::DEBUG)
            << "[quibel::devices::tbx::TBXDevice::WriteTBXMessage] WriteTBXMessage: byteswritten != towrite " << name
            << " bytes written: " << accepted;
        return false;
    }
    return true;
}

bool TBXDevice::WriteTBXParameter(SerialPortPtr port, std::uint16_t address, std::uint32_t objectId,
                                  std::uint32_t subIndex, char* payload, int n, int)
{
    // Unsigned, so a negative n is refused too; 65536 would go out announced as 0.
    if (static_cast<unsigned>(n) > static_cast<unsigned>(TBX_MAX_PAYLOAD))
        return false;
    // Sized for the largest payload and left uninitialised; buildParameterWrite returns how many
    // bytes are valid, and just those are sent.
    std::array<char, TBX_PARAMETER_WRITE_SIZE + TBX_MAX_PAYLOAD> frame;
    const std::size_t size =
        buildParameterWrite(frame.data(), address, objectId, subIndex, payload, static_cast<std::uint16_t>(n));
    return WriteTBXMessage(std::move(port), address, frame.data(), static_cast<int>(size), kLinkTimeout);
}

bool TBXDevice::RequestTBXParameter(SerialPortPtr port, std::uint16_t address, std::uint32_t objectId,
                                    std::uint32_t subIndex, char*, int, int)
{
    // Sends the question only. The unnamed parameters are not used, and the write is bounded by
    // kLinkTimeout.
    char frame[TBX_PARAMETER_REQUEST_SIZE];
    const std::size_t size = buildParameterRequest(frame, address, objectId, subIndex);
    return WriteTBXMessage(std::move(port), address, frame, static_cast<int>(size), kLinkTimeout);
}

bool TBXDevice::ReadTBXMessage(SerialPortPtr port, std::uint16_t, std::uint32_t objectId, std::uint32_t subIndex,
                               char* buffer, int length, int timeout)
{
    if (!port)
        return false;
    const std::string name = nameOf(port);
    // A negative length counts as 0. With 0 the buffer is not touched, so a caller that only wants
    // the acknowledgement may pass nullptr.
    const std::size_t wanted = static_cast<std::size_t>(std::max(length, 0));
    QElapsedTimer timer;
    timer.start();
    // Lives for the whole call, so an answer split over several chunks is put together across the
    // turns of the loop.
    AnswerReader reader(objectId, subIndex, wanted);
    for (;;) {
        if (waitStep(*port)) {
            const QByteArray chunk = port->readAll();
            if (const auto check = reader.append(chunk.constData(), static_cast<std::size_t>(chunk.size()))) {
                if (check->verdict == AnswerCheck::Accepted) {
                    // An accepted answer without a value still returns true and leaves the
                    // caller's buffer as it was.
                    if (check->carriesValue && wanted > 0)
                        std::memcpy(buffer, reader.value(), wanted);
                    return true;
                }
                const std::string text = answerReport(*check, objectId, subIndex);
                // A rejected answer is reported but does not end the read; the loop goes on until
                // an accepted one arrives or the time runs out.
                report("ReadTBXMessage", text, text + " " + name);
            }
        }
        // Tested after the poll, so even a time-out of 0 gets one step, and the call may overrun
        // by about one step.
        if (timer.elapsed() > timeout) {
            qDebug() << "ReadTBXMessage: timed out for objectid" << objectId;
            BOOST_LOG_SEV(quibel::common::log::globalDefaultLogger(), quibel::common::log::DEBUG)
                << "[quibel::devices::tbx::TBXDevice::ReadTBXMessage] ReadTBXMessage: timed out for objectid "
                << objectId << " " << name << " bytes read: " << reader.size();
            return false;
        }
    }
}

bool TBXDevice::ReadWelcomeMessage(SerialPortPtr port, std::string& device, std::string& version, int timeout)
{
    if (!port)
        return false;
    const std::string name = nameOf(port);
    WelcomeReader reader;
    // One deadline for the whole message: a peer that trickles bytes must not hold the thread.
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        const qint64 left = timeout - elapsed.elapsed();
        // Bytes already buffered skip the wait, but not the deadline, which is tested first in
        // every turn.
        if (left <= 0 || (port->bytesAvailable() == 0 && !port->waitForReadyRead(static_cast<int>(left)))) {
            qDebug("ReadWelcomeMessage: waitForReadyRead returned false");
            qDebug() << "ReadWelcomeMessage: timed out" << port->portName();
            BOOST_LOG_SEV(quibel::common::log::globalDefaultLogger(), quibel::common::log::DEBUG)
                << "[quibel::devices::tbx::TBXDevice::ReadWelcomeMessage] ReadWelcomeMessage: timed out" << name;
            return false;
        }
        const QByteArray chunk = port->readAll();
        if (chunk.isEmpty()) {
            qDebug("ReadWelcomeMessage: no bytes received");
            continue;
        }
        switch (reader.append(chunk.constData(), static_cast<std::size_t>(chunk.size()))) {
        case WelcomeReader::NeedMore:
            break;
        case WelcomeReader::Complete:
            // A message with a single field leaves the caller's version unchanged, so callers
            // should pass in the value they want kept.
            if (reader.parsed().fields >= 2)
                version = reader.parsed().version;
            device = reader.parsed().device;
            return true;
        case WelcomeReader::Prompt:
            // The device's command prompt: no welcome message is coming.
            return false;
        case WelcomeReader::TooLong: {
            // A peer that sends fast fills the limit before the deadline.
            const std::string text = "ReadWelcomeMessage: no complete message in " + std::to_string(reader.size())
                + " bytes";
            report("ReadWelcomeMessage", text, text + " " + name);
            return false;
        }
        }
    }
}

void TBXDevice::setWelcomeLines(const std::string& device, const std::string& version)
{
    // Name and version are replaced under one lock, so Connect, which copies both under it, gets a
    // matching pair.
    std::lock_guard<std::mutex> lock(m_welcomeMutex);
    m_deviceName = device;
    m_deviceVersion = version;
}

bool TBXDevice::Connect(std::string connectionString, int productId, int vendorId)
{
    // The connection string itself serves as the port name when there is no service or it knows no
    // such device.
    std::string portName = connectionString;
    if (serialService) {
        const auto info = serialService->getServiceInformation(
            {connectionString, std::to_string(productId), std::to_string(vendorId)});
        if (info)
            portName = info->getPortname();
    }
    // A probe of the discovery may be using the port this moment: waited for, unless this
    // call is going offline meanwhile. The port, once open, is the driver's alone.
    const SerialPortClaim claim(portName, SerialPortClaim::kPatience, [this] { return goingOffline.load(); });
    if (!claim.owned())
        return false;
    // The local copy of the shared pointer keeps the port object alive for the whole call.
    const SerialPortPtr port = serialPort;
    if (!openSerialport(port, portName))
        return false;
    std::string device;
    std::string version;
    {
        // Copied out in a short block so that the mutex is free during the welcome read, which can
        // take 2 s. The old values also stand in for a version the message does not carry.
        std::lock_guard<std::mutex> lock(m_welcomeMutex);
        device = m_deviceName;
        version = m_deviceVersion;
    }
    // The strings are locals, so a failed read leaves the stored name and version alone. The port
    // is closed to let a later Connect open it again.
    if (!ReadWelcomeMessage(port, device, version, kWelcomeTimeout)) {
        closeSerialport(port);
        return false;
    }
    std::lock_guard<std::mutex> lock(m_welcomeMutex);
    m_deviceName = device;
    m_deviceVersion = version;
    // On success the port stays open although the claim ends here.
    return true;
}

} // namespace quibel::devices::tbx
