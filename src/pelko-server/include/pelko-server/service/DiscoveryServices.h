#pragma once
// The fixed list of amplifier models and its entities, the devices that serial discovery found
// as entities with their identify display, and the firmware update entity's log.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/driver/AmplifierDriver.h>
#include <pelko-server/entity/Entities.h>
#include <pelko-server/service/PelkoService.h>

#include <boost/signals2/connection.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quibel::devices {
class IDiscoveredDeviceInformation;
class SerialDeviceDiscoveryService;
class SerialDeviceInformation;
} // namespace quibel::devices

namespace pelko::server {

struct AmplifierTypeInfo {
    const char* uuid;
    const char* model;
    std::uint64_t internal; // a bool in a wide slot
    const char* deviceName;
    std::uint8_t code;
    bool hasStandby;
};

// The order matters: a device name is mapped to its first row.
extern PELKO_SERVER_EXPORT const std::array<AmplifierTypeInfo, 10> AMPLIFIER_TYPES;

// What a device reports when only its boot loader answers.
inline constexpr const char* BOOTLOADER_DEVICE_NAME = "Helvanor PELKO BOOTLOADER";

class PELKO_SERVER_EXPORT AmplifierTypeService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~AmplifierTypeService() override;

    // Makes the types once, when the database holds none.
    bool load(const std::shared_ptr<quibel::server::FileContainer>& container) override;
};

class PELKO_SERVER_EXPORT DiscoveredDeviceService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~DiscoveredDeviceService() override;

    static constexpr std::size_t kDisplayChars = 20;
    static const std::array<const char*, 10> IDENTIFY_MESSAGES;
    // An amplifier whose port this user may not open: its found tile's name and the notice,
    // each with the port's device node for %s.
    static const char* const NO_ACCESS_NAME;
    static const char* const NO_ACCESS_NOTICE;

    // The port probe and the identify write; the driver's by default, a test's own.
    using Probe = std::function<bool(std::shared_ptr<quibel::devices::SerialDeviceInformation>)>;
    using Sender = std::function<bool(quibel::devices::SerialDeviceDiscoveryService*, const std::string& serialNumber,
                                      FIND_PARAMS params)>;
    void setProbe(Probe probe) { m_probe = std::move(probe); }
    void setSender(Sender sender) { m_sender = std::move(sender); }

    void loaded() override;
    void unload() override;
    void uninitialize() override;

    // The type of the first row with exactly that device name; null when none or its entity is gone.
    AmplifierType* findAmplifierType(const std::string& deviceType) const;
    void setFindActive(DiscoveredDevice* device, bool active);
    void findDevice(const std::string& serialNumber, bool active, const std::string& text);
    void deviceStatusChanged(const std::shared_ptr<quibel::devices::SerialDeviceInformation>& information, bool added);

    // The identify record: the mode and the text cut or zero-padded to the display's width.
    static FIND_PARAMS findParams(std::uint16_t mode, const std::string& text);

private:
    void disconnect();

    boost::signals2::scoped_connection m_statusChanged;
    boost::signals2::scoped_connection m_firstFound;
    Probe m_probe;
    Sender m_sender;
};

class PELKO_SERVER_EXPORT FirmwareUpdateService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~FirmwareUpdateService() override;

    void setLog(FirmwareUpdate* update, const std::string& text, bool fromDevice);
};

} // namespace pelko::server
