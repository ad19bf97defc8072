/*
 * Runs short one-shot threads that ask an amplifier on a serial port who it is, make it identify
 * itself, or read the configuration it holds. Each probe claims the port by name, opens it, reads
 * the welcome message, exchanges single parameters through a temporary PelkoData and closes the
 * port while its claim is still in scope. SerialProbes is the blocking entrance to the first two
 * probes: it starts the thread, waits for it and returns its result. The run methods leave their
 * outcome in members, so it must be read after the thread has ended.
 */
#include <quibeldevices-pelko/SerialProbes.h>

#include <quibeldevices-pelko/TBXDevice.h>
#include <quibeldevices-pelko/TBXFirmware.h>
#include <quibeldevices-pelko/TBXObject.h>

#include <quibeldevices-serial/SerialDeviceDiscoveryService.h>
#include <quibeldevices-serial/SerialDeviceInformation.h>
#include <quibeldevices-serial/SerialPortClaim.h>

#include <quibelcommon-log/Log.h>

#include <QSerialPort>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <unistd.h>

namespace quibel::devices::pelko {

namespace {

constexpr int kWelcomeTimeout = 2000;

// One parameter read through its own object over the probe's scratch mirror.
template <typename T>
std::optional<T> readParameter(PelkoData& scratch, const std::shared_ptr<QSerialPort>& port, std::uint32_t objectId,
                               std::uint32_t subIndex = 0)
{
    tbx::TBXObjectT<PelkoData, T> object(scratch, 1, objectId, subIndex, 0, 0, 0);
    object.setSerialPort(port);
    // An unanswered read becomes an empty optional, which lets callers chain reads: each asks the
    // next parameter only if the one before it has a value.
    if (object.ReadSync() != common::OK)
        return std::nullopt;
    return object.fetchValue();
}

template <std::size_t N>
std::string textOf(const char (&field)[N])
{
    // The scan stops at N, so a field filled to its last byte without a zero gives N characters
    // instead of running into the memory behind it.
    return std::string(field, ::strnlen(field, N));
}

bool accessDenied(const std::string& portName)
{
    // errno counts only after access has failed, which the order of the two tests ensures. A node
    // that does not exist leaves ENOENT and so gives false.
    return ::access(SerialProbes::devicePath(portName).c_str(), R_OK | W_OK) != 0 && errno == EACCES;
}

bool isBootloader(const std::string& device)
{
    return device.find("Bootloader") != std::string::npos;
}

using SerialPortPtr = std::shared_ptr<QSerialPort>;

// Opens the port of the amplifier listed under name (or the port name), reads its welcome and,
// when its application runs, hands a scratch mirror and the port to body; then closes the port.
template <typename Body>
void withRunningApplication(SerialDeviceDiscoveryService* service, const std::string& name, Body body)
{
    // Resolved before the claim, because the claim is taken on the port name and not on the name
    // the device is listed under.
    const std::string portName = tbx::serialPortNameFor(service, name);
    const SerialPortClaim claim(portName, SerialPortClaim::kPatience);
    // Each early return leaves body uncalled, so a probe's result keeps the value it had before
    // the run.
    if (!claim.owned())
        return;
    const auto port = std::make_shared<QSerialPort>();
    if (!tbx::TBXDevice::openSerialport(port, portName))
        return;
    std::string device;
    std::string version;
    // A bootloader's welcome is read like any other but skips body; the port is closed on both
    // ways.
    if (tbx::TBXDevice::ReadWelcomeMessage(port, device, version, kWelcomeTimeout) && !isBootloader(device)) {
        auto scratch = std::make_unique<PelkoData>();
        body(*scratch, port);
    }
    tbx::TBXDevice::closeSerialport(port);
}

// Blocks the calling thread for the whole probe, the patience of the claim and the serial
// time-outs included. The result is fetched after wait, when run can no longer be writing it.
template <typename Probe, typename... Args>
bool runProbe(Args&&... args)
{
    Probe probe(std::forward<Args>(args)...);
    probe.start();
    probe.wait();
    return probe.result();
}

} // namespace

std::string SerialProbes::devicePath(const std::string& portName)
{
    // "ttyACM0" becomes "/dev/ttyACM0", while "/dev/ttyACM0" stays as it is. The empty test must
    // come first, since front() on an empty string is undefined.
    return !portName.empty() && portName.front() == '/' ? portName : "/dev/" + portName;
}

bool SerialProbes::getDeviceInformation(std::shared_ptr<SerialDeviceInformation> information)
{
    // The ids are compared as decimal text, so a record that held them in hexadecimal would be
    // refused.
    if (!information || information->getVendorid() != std::to_string(PELKO_VENDOR_ID)
        || information->getProductid() != std::to_string(PELKO_PRODUCT_ID))
        return false;
    return runProbe<DeviceInformation>(std::move(information));
}

bool SerialProbes::findDevice(SerialDeviceDiscoveryService* service, std::string deviceName, FIND_PARAMS params)
{
    return runProbe<FindDevice>(service, std::move(deviceName), params);
}

DeviceInformation::DeviceInformation(std::shared_ptr<SerialDeviceInformation> information)
    : m_information(std::move(information))
{
}

DeviceInformation::~DeviceInformation()
{
    // run works on the members of this object, so they must not be destroyed before the thread has
    // ended.
    wait();
}

void DeviceInformation::run()
{
    // Dereferenced without a test: getDeviceInformation has turned a null record away before the
    // thread starts.
    SerialDeviceInformation& record = *m_information;
    const SerialPortClaim claim(record.getPortname(), SerialPortClaim::kPatience);
    if (!claim.owned())
        return;
    const auto port = std::make_shared<QSerialPort>();
    if (!tbx::TBXDevice::openSerialport(port, record.getPortname())) {
        // Told apart from a port that another program holds: the user may not open the node.
        record.setAccessDenied(port->error() == QSerialPort::PermissionError && accessDenied(record.getPortname()));
        if (record.getAccessDenied())
            QB_LOG_WARNING << "no permission to open the amplifier's port "
                           << SerialProbes::devicePath(record.getPortname());
        return;
    }
    std::string device;
    std::string version;
    if (tbx::TBXDevice::ReadWelcomeMessage(port, device, version, kWelcomeTimeout)) {
        auto scratch = std::make_unique<PelkoData>();
        // The welcome message gives a first version text, which the REVISION parameter replaces
        // below if it is answered.
        record.setApplicationRunning(!isBootloader(device));
        record.setDeviceType(device);
        record.setVersion(version);
        // An amplifier that leaves one read unanswered is not asked the rest: each would wait
        // out its time-out while the port is held.
        const auto serial = readParameter<SERIAL>(*scratch, port, 28);
        if (serial)
            record.setSerialnumber(textOf(serial->text));
        const auto revision = serial ? readParameter<REVISION>(*scratch, port, 1) : std::nullopt;
        if (revision)
            record.setVersion(textOf(revision->text));
        // Serial number and revision are asked of a bootloader as well; the settings and hardware
        // parameters need the running application.
        if (revision && record.getApplicationRunning()) {
            const auto setting = readParameter<DEVICE_SETTING>(*scratch, port, 6);
            if (setting)
                record.setDeviceName(textOf(setting->name.text));
            const auto hardwareId = setting ? readParameter<unsigned char>(*scratch, port, 53) : std::nullopt;
            if (hardwareId)
                record.setHardwareId(*hardwareId);
            const auto hardwareRevision = hardwareId ? readParameter<unsigned char>(*scratch, port, 52) : std::nullopt;
            if (hardwareRevision)
                record.setHardwareRevision(*hardwareRevision);
            // Hardware id 7 with revision 1 has standby; id 8, or revision 0, has not. Without
            // both answers the record keeps the flag it had.
            if (hardwareId && hardwareRevision)
                record.setHasStandby(record.getHardwareId() < 8 && record.getHardwareRevision() != 0);
        }
    }
    tbx::TBXDevice::closeSerialport(port);
    // The port opened: that is all the result says.
    m_result = true;
}

FindDevice::FindDevice(SerialDeviceDiscoveryService* service, std::string deviceName, const FIND_PARAMS& params)
    : m_deviceName(std::move(deviceName)), m_service(service), m_params(params)
{
}

FindDevice::~FindDevice()
{
    wait();
}

void FindDevice::run()
{
    withRunningApplication(m_service, m_deviceName, [this](PelkoData& scratch, const SerialPortPtr& port) {
        tbx::TBXObjectT<PelkoData, FIND_PARAMS> find(scratch, 1, 50, 0, 0, 0, 0);
        find.setSerialPort(port);
        // The value has to be in the object before SendSync, which sends what the object holds.
        find.updateValue(m_params);
        m_result = find.SendSync() == common::OK;
    });
}

ConfigurationRead::ConfigurationRead(SerialDeviceDiscoveryService* service, std::string deviceName,
                                     std::uint32_t expectedFingerprint, std::vector<int> userPresets)
    : m_deviceName(std::move(deviceName))
    , m_service(service)
    , m_expected(expectedFingerprint)
    , m_userPresets(std::move(userPresets))
{
}

ConfigurationRead::~ConfigurationRead()
{
    wait();
}

void ConfigurationRead::run()
{
    withRunningApplication(m_service, m_deviceName, [this](PelkoData& scratch, const SerialPortPtr& port) {
        HeldConfiguration& held = m_result;
        const auto fingerprint = readParameter<unsigned int>(scratch, port, 15);
        const auto setting = fingerprint ? readParameter<DEVICE_SETTING>(scratch, port, 6) : std::nullopt;
        const auto linked = setting ? readParameter<bool>(scratch, port, 65538) : std::nullopt;
        const auto bridged = linked ? readParameter<bool>(scratch, port, 65539) : std::nullopt;
        // Each read depends on the one before it, so an empty bridged stands for a failure
        // anywhere in the four. held is still untouched at this point.
        if (!bridged)
            return;
        held.fingerprint = *fingerprint;
        held.setting = *setting;
        held.linked = *linked;
        held.bridged = *bridged;
        // Presets are stored with their index in the order asked. A missing answer ends the read
        // with the earlier ones kept and answered not set.
        for (const int index : m_userPresets) {
            const auto preset = readParameter<unsigned int>(scratch, port, 32, static_cast<std::uint32_t>(index));
            if (!preset)
                return;
            held.userPresets.emplace_back(index, *preset);
        }
        // The whole preset is read only when the device's fingerprint differs from the expected
        // one; presetRead tells the two cases apart.
        if (held.fingerprint != m_expected) {
            const auto preset = readParameter<DEVICE_PRESET>(scratch, port, 7);
            if (!preset)
                return;
            held.preset = *preset;
            held.presetRead = true;
        }
        // Set last, so held may be partly filled while answered is still unset; check it before
        // using the rest.
        held.answered = true;
    });
}

} // namespace quibel::devices::pelko
