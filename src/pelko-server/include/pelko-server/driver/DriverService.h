#pragma once
// Owns one driver per amplifier of the open project, stores them in the project's "driver"
// container, and owns the serial discovery through which serial drivers find their device.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/driver/AmplifierDriver.h>
#include <pelko-server/service/PelkoService.h>

#include <quibelserver-common/Migrations.h>

#include <boost/uuid/uuid.hpp>

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quibel::devices {
class SerialDeviceDiscoveryService;
class SerialDeviceInformation;
} // namespace quibel::devices

namespace pelko::server {

class PELKO_SERVER_EXPORT DriverService : public PelkoService {
public:
    // Makes a driver offline; the default builds the Pelko driver with model code 0.
    using Factory = std::function<DriverPtr(const boost::uuids::uuid& id, PELKOPROTOCOL protocol)>;

    DriverService(const std::shared_ptr<quibel::server::Database>& database,
                  const std::shared_ptr<quibel::server::VuriDuzad>& zeitgeist,
                  quibel::server::QueuedAccessor<quibel::server::EntityContext>* const& loop,
                  quibel::server::ServiceResolver* services);
    ~DriverService() override;

    void initialize() override;
    // Reads and judges the container's "driver" folder into drivers of their own, while the open
    // project keeps its drivers: the index, each driver's folder and files, their versions, and
    // that every amplifier the staged entities hold names a driver there. Throws the reason,
    // naming the amplifier ("driver of Stage 3: audible.bin is missing").
    void stage(const std::shared_ptr<quibel::server::FileContainer>& container) override;
    // Reads the drivers, on the worker, while the entities are parsed beside it; a refusal waits
    // for the stage, which names the amplifier and tells a damaged entities.json first.
    void readAhead(const std::shared_ptr<quibel::server::FileContainer>& container) override;
    void dropStaged() override;
    // A driver's record files declared larger than their kind refuse the file.
    void judgeEntry(const std::string& name, std::uint64_t declaredSize) override;
    // The drivers' content file, and in each driver's folder its content file and what a driver
    // saves there.
    bool reads(const std::string& name) const override;
    // Takes the drivers staged from the container, or reads them now; none is taken from a
    // folder that is refused (it throws).
    bool load(const std::shared_ptr<quibel::server::FileContainer>& container) override;
    void save(const std::shared_ptr<quibel::server::FileContainer>& container) override;
    // The whole "driver" folder; throws for a driver that cannot tell its files.
    void saveInMemory(quibel::server::ProjectFiles& files) override;
    // Takes every driver offline and forgets it, so the next project starts without them.
    void unload() override;
    void uninitialize() override;

    DriverPtr getDriver(const boost::uuids::uuid& id) const;
    DriverPtr createDriver(int protocol);
    DriverPtr createDriver(const boost::uuids::uuid& id, int protocol);
    // The driver of that id re-made with the protocol, its state carried over; empty when none.
    DriverPtr changeProtocol(const boost::uuids::uuid& id, int protocol);
    void removeDriver(const boost::uuids::uuid& id);
    std::shared_ptr<quibel::devices::SerialDeviceDiscoveryService> discoveryService() const;

    // Set-up before the first project: tests and the end-to-end run give their own.
    void setFactory(Factory factory);
    void setDiscoveryService(std::shared_ptr<quibel::devices::SerialDeviceDiscoveryService> discovery);
    void setVantoService(quibel::devices::vanto::IVantoService* vanto);

    // The serial probes the discovery runs, forwarded to the driver.
    static bool getDeviceInformation(std::shared_ptr<quibel::devices::SerialDeviceInformation> information);
    static bool findDevice(quibel::devices::SerialDeviceDiscoveryService* service, const std::string& serialNumber,
                           FIND_PARAMS params);

    static PELKOPROTOCOL toProtocol(int protocol);

private:
    using Drivers = std::map<boost::uuids::uuid, DriverPtr>;
    struct Staged {
        std::string path;
        Drivers drivers;
        // Why the folder is refused, when it is; a driver's refusal is told once its amplifier is known.
        std::exception_ptr refusal;
    };

    quibel::devices::vanto::IVantoService* vanto();
    // A driver of the factory, set up for its link, that the service does not hold yet.
    DriverPtr makeDriver(const boost::uuids::uuid& id, int protocol);
    // The drivers the container's "driver" folder holds, each loaded from its folder, or why
    // they are refused.
    Staged readDrivers(const std::shared_ptr<quibel::server::FileContainer>& container);
    Drivers readFolders(const std::shared_ptr<quibel::server::FileContainer>& container);
    // The content of the "driver" folder: the drivers' ids and protocols, in one order.
    nlohmann::json index() const;
    nlohmann::json protocols() const;
    // Takes every driver offline and waits for its thread.
    void stopDrivers();

    Drivers m_drivers;
    std::optional<Staged> m_staged;
    std::shared_ptr<quibel::devices::SerialDeviceDiscoveryService> m_discovery;
    quibel::server::Migrations m_migrations;
    Factory m_factory;
    quibel::devices::vanto::IVantoService* m_vanto = nullptr;
};

} // namespace pelko::server
