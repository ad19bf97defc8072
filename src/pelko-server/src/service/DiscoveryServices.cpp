/*
 * Keeps the database's amplifier types and discovered devices in step with the USB hardware and
 * makes a chosen amplifier identify itself. The type table is written to the database on load, and
 * a found device is later matched to one of those types by its reported name. Discovery reports
 * arrive on another thread, so they are posted to the worker queue and only there become entities,
 * keyed by the discovery's own id. The connections to discovery are made once loading is done and
 * dropped on unload and uninitialize. Identify requests go the other way, through the driver
 * service to the device with the given serial number.
 */
#include <pelko-server/service/DiscoveryServices.h>

#include <pelko-server/driver/DriverService.h>
#include <pelko-server/entity/InputBounds.h>

#include <quibeldevices-pelko/SerialProbes.h>
#include <quibeldevices-serial/SerialDeviceDiscoveryService.h>
#include <quibeldevices-serial/SerialDeviceInformation.h>
#include <quibelserver-application/FrameworkServices.h>
#include <quibelserver-common/Uuid.h>
#include <quibelserver-model/EntityContext.h>

#include <quibelcommon-common/Utf8.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pelko::server {

using quibel::devices::IDiscoveredDeviceInformation;
using quibel::devices::SerialDeviceInformation;

// The uuid of a row becomes the id of its database entity and is also how findAmplifierType gets
// back to it. Changing one leaves databases that are already filled without a match for that row.
// Row order matters too, because the name search stops at the first hit.
const std::array<AmplifierTypeInfo, 10> AMPLIFIER_TYPES = {{
    {"7be934fe-db55-4a17-b167-7a4ee927e447", "TA-110", false, "Helvanor TA-110", 7, true},
    {"518d0c7a-9394-47e3-80fe-3675e0da3740", "TA-120", false, "Helvanor TA-120", 5, true},
    {"05e6681f-5f12-4cdd-b02a-99bf921e1944", "TA-130", false, "Helvanor TA-130", 3, true},
    {"ab8d7120-df4e-4d52-86d9-c640fdb614d5", "TA-140", false, "Helvanor TA-140", 1, true},
    {"ff3ade6e-d1ec-4299-88b8-816522a39aab", "TB-110", false, "Helvanor TB-110", 15, false},
    {"f170a6ba-8e76-4802-a577-7507b0fbc9e6", "TB-120", false, "Helvanor TB-120", 13, false},
    {"1d789567-520e-4129-8582-9f884641ba20", "TB-130", false, "Helvanor TB-130", 11, false},
    {"c043b3b7-186b-4adf-8378-e05ea67fe1ef", "TB-140", false, "Helvanor TB-140", 9, false},
    // Shares the first row's device name, so it is only ever placed from its type.
    {"c043b3b7-186b-4adf-8378-e05ea67fe1ec", "TC-210", true, "Helvanor TA-110", 0, true},
    {"169D37C1-17CD-49A7-95AC-476B04AAB5DC", "Bootloader", true, BOOTLOADER_DEVICE_NAME, 0, false},
}};

// One of these is drawn at random for each identify request. findParams cuts a text that is longer
// than the field sent to the device.
const std::array<const char*, 10> DiscoveredDeviceService::IDENTIFY_MESSAGES = {
    "HELLO", "HERE I AM", "FOUND ME", "THIS ONE", "IDENTIFY", "LOOK HERE", "OVER HERE", "PICK ME", "SPOTTED",
    "WAVING"};

// Both texts must contain %s, which withPort replaces with the device path.
const char* const DiscoveredDeviceService::NO_ACCESS_NAME = "No access to %s";
const char* const DiscoveredDeviceService::NO_ACCESS_NOTICE =
    "No permission to open the amplifier's port %s. Install the udev rule of Helvanor VESK (in a checkout: "
    "scripts/install-udev-rule.sh) or join the group dialout (sudo adduser $USER dialout, then log in again), "
    "and plug the amplifier in again.";

namespace {

// Plain text replacement of the first %s, not printf formatting: "No access to %s" with port
// "/dev/ttyUSB0" gives "No access to /dev/ttyUSB0". A text without %s would make replace throw
// std::out_of_range.
std::string withPort(const char* text, const std::string& port)
{
    std::string out = text;
    out.replace(out.find("%s"), 2, port);
    return out;
}

} // namespace

AmplifierTypeService::~AmplifierTypeService() = default;

// Fills the types once. A single existing AmplifierType is enough to skip the table, so a row
// added to it later does not reach a database that already has types.
bool AmplifierTypeService::load(const std::shared_ptr<quibel::server::FileContainer>&)
{
    if (db()->first<AmplifierType>())
        return true;
    for (const AmplifierTypeInfo& row : AMPLIFIER_TYPES) {
        auto type = std::make_shared<AmplifierType>(quibel::server::UuidFromS(row.uuid));
        type->setModel(row.model, false);
        type->setInternal(row.internal != 0, false);
        type->setHasStandby(row.hasStandby, false);
        db()->add(type);
    }
    return true;
}

DiscoveredDeviceService::~DiscoveredDeviceService() = default;

void DiscoveredDeviceService::loaded()
{
    // Drops earlier connections first, so that a second load does not leave two slots answering
    // the same report.
    disconnect();
    const auto drivers = services() ? services()->get<DriverService>() : nullptr;
    const auto discovery = drivers ? drivers->discoveryService() : nullptr;
    if (!discovery)
        return;
    // Both slots run on the discovery thread: they hold copies, never this service, which may be
    // gone by the time a probe or a post returns.
    Probe probe = m_probe ? m_probe : Probe(&DriverService::getDeviceInformation);
    // The slot's result is the probe's own answer. Devices that are not serial ones are refused
    // without being probed.
    m_firstFound = discovery->onFirstDeviceFound([probe](const quibel::devices::DiscoveredDevicePtr& information) {
        const auto serial = std::dynamic_pointer_cast<SerialDeviceInformation>(information);
        return serial ? probe(serial) : false;
    });
    // Without a worker loop there is nowhere to post status changes, so only the probe slot is
    // connected.
    if (!loop())
        return;
    // A weak pointer, so the slot does not keep the loop alive. Once the loop is gone, lock gives
    // null and the report is dropped.
    const std::weak_ptr<quibel::server::QueuedAccessor<quibel::server::EntityContext>> worker = loop()->weak_from_this();
    m_statusChanged = discovery->onDeviceStatusChanged(
        [worker](const quibel::devices::DiscoveredDevicePtr& information, bool added) {
            const auto queue = worker.lock();
            if (!queue)
                return;
            // The service is looked up again when the task runs, because it may have been replaced
            // or removed since the report was posted.
            queue->post([information, added](quibel::server::EntityContext& context) {
                const auto service = context.services()->get<DiscoveredDeviceService>();
                if (!service || !information || information->id().is_nil())
                    return;
                // For a device that is not a serial one the cast gives null, which
                // deviceStatusChanged ignores.
                service->deviceStatusChanged(std::dynamic_pointer_cast<SerialDeviceInformation>(information), added);
            });
        });
}

void DiscoveredDeviceService::unload() { disconnect(); }

void DiscoveredDeviceService::uninitialize() { disconnect(); }

void DiscoveredDeviceService::disconnect()
{
    m_firstFound.disconnect();
    m_statusChanged.disconnect();
}

// Exact, case-sensitive match on the device name, first row wins: "Helvanor TA-110" finds TA-110,
// not the later TC-210. An unknown name gives null, and the caller then does not list the device.
AmplifierType* DiscoveredDeviceService::findAmplifierType(const std::string& deviceType) const
{
    for (const AmplifierTypeInfo& row : AMPLIFIER_TYPES) {
        if (deviceType == row.deviceName)
            return db()->get<AmplifierType>(quibel::server::UuidFromS(row.uuid));
    }
    return nullptr;
}

void DiscoveredDeviceService::deviceStatusChanged(const std::shared_ptr<SerialDeviceInformation>& information,
                                                  bool added)
{
    if (!information)
        return;
    // Removal needs nothing but the id, so it works the same for devices listed without access.
    if (!added) {
        db()->deleteEntity(information->id());
        return;
    }
    // A repeated report leaves the existing entity as it is. New details for the same id are taken
    // over only after a removal has been reported.
    if (db()->get<DiscoveredDevice>(information->id()))
        return;
    // Must come before the serial number check, which would otherwise drop these devices without
    // telling the user.
    if (information->getAccessDenied()) {
        // Shown to the user as found, with no serial number: nothing can be placed from it.
        const std::string port = quibel::devices::pelko::SerialProbes::devicePath(information->getPortname());
        auto device = std::make_shared<DiscoveredDevice>(information->id());
        device->setName(quibel::common::utf8::valid(withPort(NO_ACCESS_NAME, port)), false);
        device->setAddressInformation(information->getPortname(), false);
        device->setInterfaceType(USB_TBX, false);
        db()->add(device);
        if (const auto notifications = services()->get<quibel::server::NotificationService>())
            notifications->create(quibel::common::utf8::valid(withPort(NO_ACCESS_NOTICE, port)));
        return;
    }
    if (information->getSerialnumber().empty())
        return;
    // A device whose application is not running is matched to the Bootloader row, whatever type it
    // reports.
    AmplifierType* type = findAmplifierType(information->getApplicationRunning() ? information->getDeviceType()
                                                                                 : BOOTLOADER_DEVICE_NAME);
    if (!type)
        return;
    // Takes over the discovery's id, which is what lets a later removal report find this entity.
    auto device = std::make_shared<DiscoveredDevice>(information->id());
    // Name and version as the device reports them: any bytes. The serial number stays as it is:
    // the driver matches it byte for byte against the device's.
    device->setSerialNumber(information->getSerialnumber(), false);
    using quibel::common::utf8::within;
    device->setName(within(information->getDeviceName(), maxTextBytes(DiscoveredDevice::FIELD_NAME)), false);
    device->setVersion(within(information->getVersion(), maxTextBytes(DiscoveredDevice::FIELD_VERSION)), false);
    device->setAddressInformation(information->getPortname(), false);
    device->setType(type);
    device->setInterfaceType(USB_TBX, false);
    device->setHasStandby(information->hasStandby(), false);
    db()->add(device);
}

void DiscoveredDeviceService::setFindActive(DiscoveredDevice* device, bool active)
{
    if (!device)
        return;
    // The remainder keeps the index inside the table: a random value of 23 gives index 3, "THIS
    // ONE".
    const char* text = IDENTIFY_MESSAGES[static_cast<std::size_t>(std::rand()) % IDENTIFY_MESSAGES.size()];
    findDevice(device->getSerialNumber(), active, text);
    device->setFindActive(active, false);
}

// The struct starts zeroed, so a short text is padded with zero bytes. A longer one is cut to the
// size of the field, and then no zero byte ends it.
FIND_PARAMS DiscoveredDeviceService::findParams(std::uint16_t mode, const std::string& text)
{
    FIND_PARAMS params{};
    params.mode = mode;
    std::memcpy(params.text, text.data(), std::min(text.size(), sizeof params.text));
    return params;
}

// Without a serial number there is no device to address, and nothing is sent. A sender set on the
// service takes the place of the driver's call.
void DiscoveredDeviceService::findDevice(const std::string& serialNumber, bool active, const std::string& text)
{
    if (serialNumber.empty())
        return;
    const auto drivers = services() ? services()->get<DriverService>() : nullptr;
    const auto discovery = drivers ? drivers->discoveryService() : nullptr;
    const Sender send = m_sender ? m_sender : Sender(&DriverService::findDevice);
    // Always off first, so a display already showing is reset before it is switched on again.
    send(discovery.get(), serialNumber, findParams(2, text));
    // Switching on therefore sends mode 2 and then 3, switching off sends mode 2 twice.
    send(discovery.get(), serialNumber, findParams(active ? 3 : 2, text));
}

FirmwareUpdateService::~FirmwareUpdateService() = default;

void FirmwareUpdateService::setLog(FirmwareUpdate* update, const std::string& text, bool fromDevice)
{
    if (update)
        update->setLog(text, fromDevice);
}

} // namespace pelko::server
