#pragma once
// Ties every amplifier entity to its driver: attaching drivers after a load, going online and
// offline, creating and removing amplifiers with their channels and driver, presets, speaker
// settings, firmware, and the read-back of a driver's whole state into the entities.

#include <pelko-server/pelko-server_export.h>

#include <pelko-server/driver/AmplifierDriver.h>
#include <pelko-server/entity/Entities.h>
#include <pelko-server/service/PelkoService.h>

#include <quibelserver-application/Notification.h>

#include <boost/signals2/connection.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace pelko::server {

class PELKO_SERVER_EXPORT AmplifierService : public PelkoService {
public:
    using PelkoService::PelkoService;
    ~AmplifierService() override;

    void loaded() override;
    // Drops the discovered-device watches and every binding of the closed project.
    void unload() override;

    void goOnline(bool reading);
    // Each amplifier of the project in rack order, with what going online would change on it.
    // progress, when given, hears how many of how many amplifiers have been read, on this
    // thread, each time that changes.
    struct OnlinePreview {
        boost::uuids::uuid amplifier;
        quibel::devices::pelko::ConfigurationPreview preview;
    };
    std::vector<OnlinePreview>
    previewGoOnline(const std::function<void(std::size_t read, std::size_t total)>& progress = {}) const;
    void goOffline();
    Amplifier* createAmplifier(const std::string& serialNumber, ConnectionInterface interfaceType);
    void removeAmplifier(const boost::uuids::uuid& amplifierId);
    void setInterfaceType(Amplifier* amplifier, ConnectionInterface interfaceType);
    void setSerialNumber(Amplifier* amplifier, const std::string& serialNumber);
    void setName(Amplifier* amplifier, const std::string& name, bool fromDevice);
    void setStandby(Amplifier* amplifier, bool standby, bool fromDevice);
    void setBridged(Amplifier* amplifier, bool bridged, bool fromDevice);
    void setFirmwareVersion(Amplifier* amplifier, const std::string& version);
    void setState(Amplifier* amplifier, AmplifierState state);
    void setIndex(Amplifier* amplifier, std::uint32_t index);
    void identify(Amplifier* amplifier, bool on);
    void setDiscovered(const std::string& serialNumber, bool discovered);
    void setAllFrontPanelsLocked(bool locked);
    void disconnectAmplifier(Amplifier* amplifier);
    void unbindOutgoing(Amplifier* amplifier);
    // Binds the amplifier to its driver as a loaded one is, offline; with readValues the driver's
    // values replace the amplifier's (a driver given back its files agrees with them already).
    void attach(Amplifier* amplifier, bool readValues = true);
    bool projectOnline() const { return m_projectOnline; }
    DriverPtr findDriver(const Amplifier* amplifier) const;

    // The driver's name of a user preset slot: "U1" to "U50", "" for no preset.
    static std::string presetName(std::int32_t slot);
    void storePreset(Amplifier* amplifier, std::uint32_t slot, const std::string& title);
    void loadPreset(Amplifier* amplifier, std::uint32_t slot);
    void clearPreset(Amplifier* amplifier, std::uint32_t slot);
    // GPI input 1 or 2; any other input changes nothing.
    void setGpiPreset(Amplifier* amplifier, std::int32_t slot, std::uint32_t gpi);
    void loadSpeakerSetting(Amplifier* amplifier, std::uint32_t channel, const std::string& content);
    void clearSpeakerSetting(Amplifier* amplifier, std::uint32_t channel);
    void resetInputRouting(Amplifier* amplifier, std::int32_t position);
    void updateFirmware(Amplifier* amplifier, const std::string& path);

    void readBack(Amplifier* amplifier, const DriverPtr& driver);
    // The driver of this amplifier reached ONLINE or left it. While the project is online a
    // connection that ends is announced as lost, and its return as back (or as back with other
    // settings, which the driver then wrote over); a first connection that wrote over other
    // settings than the project's, unread before, is announced with them.
    void connectionChanged(Amplifier* amplifier, bool online);
    // The driver's first connection of going online failed for this reason ("did not connect",
    // "does not answer"): announced once, and the amplifier counts as lost until it is back.
    void connectionFailed(Amplifier* amplifier, const std::string& reason);
    // Its meters and those of its groups show no signal: it is offline or lost.
    void clearMeters(Amplifier* amplifier);
    // The amplifier's name as a user reads it: its name, else its serial number.
    static std::string displayName(const Amplifier* amplifier);
    // A channel as the screens name it: its amplifier's name and A or B ("Stage Left A").
    static std::string channelName(const AmplifierChannel* channel);
    static void applyGraphicEq(GEQFilterBank* bank, const GEQ_PRM& record);
    static GEQ_PRM toGraphicEq(const GEQFilterBank* bank);

    // Driver-to-entity and entity-to-driver connections; the bindings are made elsewhere and
    // recorded here so that they end with their amplifier.
    void bindIncoming(Amplifier* amplifier, const DriverPtr& driver);
    void bindOutgoing(Amplifier* amplifier, const DriverPtr& driver);
    void recordBinding(Amplifier* amplifier, boost::signals2::connection connection);

    // Starts or stops the identify display of the device with that serial number; the default
    // writes the find request through the driver's probe. Tests give their own.
    using Finder = std::function<void(const std::string& serialNumber, bool on, const std::string& text)>;
    void setFinder(Finder finder) { m_finder = std::move(finder); }

    // Delay of the second front-panel lock after going online; tests shorten it.
    void setLockDelay(double seconds) { m_lockDelay = seconds; }

private:
    void findDevice(const std::string& serialNumber, bool on, const std::string& text);
    // A new amplifier's speaker EQ and load limits, which the read-back leaves alone (a loaded
    // project keeps its own), taken from its new driver so that the two agree from the start.
    void readSpeakerEqAndLoadLimits(Amplifier* amplifier, const DriverPtr& driver);

    Finder m_finder;
    boost::signals2::connection m_discoveredAdded;
    boost::signals2::connection m_discoveredDeleted;
    std::map<const Amplifier*, std::vector<boost::signals2::connection>> m_bindings;
    double m_lockDelay = 5.0;
    // Counts goOffline calls: a lock timer armed before a later offline does nothing.
    std::uint64_t m_onlineGeneration = 0;
    bool m_projectOnline = false;
    // Amplifiers whose connection ended while the project was online, until it is back.
    std::set<boost::uuids::uuid> m_lost;
    // Amplifiers that have been connected since the project went online.
    std::set<boost::uuids::uuid> m_connected;
    // A journal entry, a log line and a notification of that kind.
    void announce(const Amplifier* amplifier, const std::string& change, const std::string& message,
                  quibel::server::NotificationType kind);
};

} // namespace pelko::server
