#pragma once
// What the server asks of an amplifier driver, as one interface: the driver service and the
// amplifier service work through it, the Pelko driver implements it, and tests put a driver
// of their own in its place.

#include <pelko-server/pelko-server_export.h>

#include <quibeldevices-pelko/PelkoDriver.h>

#include <boost/uuid/uuid.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quibel::server {
class FileContainer;
}
namespace quibel::devices {
class SerialDeviceDiscoveryService;
}
namespace quibel::devices::vanto {
class IVantoService;
}

namespace pelko::server {

using quibel::devices::pelko::FIND_PARAMS;
using quibel::devices::pelko::GEQ_PRM;
using quibel::devices::pelko::PELKOPROTOCOL;
using quibel::devices::pelko::SUPERMETER;

class PELKO_SERVER_EXPORT IAmplifierDriver {
public:
    virtual ~IAmplifierDriver();

    virtual boost::uuids::uuid getId() const = 0;
    virtual PELKOPROTOCOL pelkoprotocol() = 0;
    virtual void setConnection(const std::string& connection) = 0;
    virtual bool goOnline(bool readConfiguration) = 0;
    virtual void goOffline() = 0;
    // What going online would change, read without changing anything; not present by default.
    virtual quibel::devices::pelko::ConfigurationPreview previewConfiguration() { return {}; }
    // What the amplifier held otherwise than it played when its connection was lost, found when
    // the connection came back (the driver's values were then written to it); none by default.
    virtual std::vector<quibel::devices::pelko::Difference> cameBackDifferent() { return {}; }
    // Ends the driver's thread and waits for it; the server calls it before it lets go of the
    // driver, which others may still hold.
    virtual void stop() {}
    // Not owned; each must outlive the driver's use of it.
    virtual void registerSerialService(quibel::devices::SerialDeviceDiscoveryService* service) = 0;
    virtual void registerVantoService(quibel::devices::vanto::IVantoService* service) = 0;
    virtual void save(std::shared_ptr<quibel::server::FileContainer> container) = 0;
    virtual void load(std::shared_ptr<quibel::server::FileContainer> container) = 0;
    // What save writes, by file name, when the driver can tell without writing files.
    virtual std::optional<std::map<std::string, std::string>> savedFiles() { return std::nullopt; }
    // One file of those; none when it saves no such file or cannot tell.
    virtual std::optional<std::string> savedFile(const std::string& name);
    // Keeps each saved file as it is before its first change from now on; null when the driver
    // cannot, and a caller copies all its files instead.
    virtual std::unique_ptr<quibel::devices::pelko::SavedFilesMark> markSavedFiles() { return nullptr; }
    // Takes back those of its saved files, in place, as load sets them; false when it cannot, and
    // a caller makes it again from all its files instead.
    virtual bool loadSavedFiles(const std::map<std::string, std::string>&) { return false; }
    // The speaker setting output channel 0..1 holds, as bytes; empty when the driver cannot tell.
    virtual std::string speakerSetting(unsigned int) { return std::string(); }
    // False when the update could not start.
    virtual bool updateFirmware(const std::string& image) = 0;

    // The mirror as read back into the entities.
    virtual std::string devicename() = 0;
    virtual std::string revision() = 0;
    virtual std::string presettitle() = 0;
    virtual std::string loadpreset() = 0;
    virtual bool bridged() = 0;
    virtual unsigned int uptime() = 0;
    virtual unsigned char standbystate() = 0;
    virtual SUPERMETER supermeter() = 0;
    virtual std::string outputrouting(unsigned int channel) = 0;
    virtual float outputlevel(unsigned int channel) = 0;
    virtual float outputtrim(unsigned int channel) = 0;
    virtual bool outputmute(unsigned int channel) = 0;
    virtual bool outputpolarity(unsigned int channel) = 0;
    virtual quibel::common::Delay outputdelay(unsigned int channel) = 0;
    virtual quibel::common::Delay outputxoverdelay(unsigned int channel) = 0;
    virtual quibel::common::XOver outputxoverhipass(unsigned int channel) = 0;
    virtual quibel::common::XOver outputxoverlopass(unsigned int channel) = 0;
    virtual quibel::common::Limiter limiter(unsigned int channel) = 0;
    virtual GEQ_PRM outputgraphicseq(unsigned int channel) = 0;
    virtual unsigned int channelflags(unsigned int channel) = 0;
    virtual quibel::common::ParametricEq outputusereqsetting(unsigned int channel, unsigned int band) = 0;
    // A speaker EQ band of output channel 0..1, and the channel's load limits (low, high, in
    // ohms); not present when the driver cannot tell.
    virtual std::optional<quibel::common::ParametricEq> speakerEqBand(unsigned int, unsigned int) { return std::nullopt; }
    virtual std::optional<std::pair<float, float>> loadLimits(unsigned int) { return std::nullopt; }

    // Commands; true when the driver's value changed.
    virtual bool setLock(unsigned short value) = 0;
    virtual void setPresetsToWrite(int index, bool write) = 0;
    virtual bool setPresettitle(std::string title) = 0;
    virtual bool setStorePreset(std::string name) = 0;
    virtual bool setLoadPreset(std::string name) = 0;
    virtual void clearPreset(int index) = 0;
    virtual bool setGpiPreset(unsigned int input, std::string name) = 0;
    virtual bool loadSpeakerSetting(unsigned int channel, const std::string& archive) = 0;
    virtual bool clearSpeakerSetting(unsigned int channel) = 0;
};

using DriverPtr = std::shared_ptr<IAmplifierDriver>;

// The Pelko driver behind the interface; every call is the driver's own.
class PELKO_SERVER_EXPORT ServerPelkoDriver final : public quibel::devices::pelko::PelkoDriver,
                                                    public IAmplifierDriver {
    using Base = quibel::devices::pelko::PelkoDriver;

public:
    ServerPelkoDriver(const boost::uuids::uuid& id, PELKOPROTOCOL protocol, std::uint8_t modelCode)
        : Base(id, protocol, modelCode)
        , m_protocol(protocol)
    {
    }
    ~ServerPelkoDriver() override;

    boost::uuids::uuid getId() const override { return Base::getId(); }
    // The protocol is fixed at construction; the driver's own property has no value object
    // in a network driver yet and would answer 0.
    PELKOPROTOCOL pelkoprotocol() override { return m_protocol; }
    void setConnection(const std::string& connection) override { Base::setConnection(connection); }
    bool goOnline(bool readConfiguration) override { return Base::goOnline(readConfiguration); }
    void goOffline() override { Base::goOffline(); }
    quibel::devices::pelko::ConfigurationPreview previewConfiguration() override
    {
        return Base::previewConfiguration();
    }
    std::vector<quibel::devices::pelko::Difference> cameBackDifferent() override { return Base::cameBackDifferent(); }
    void stop() override { stopThread(); }
    void registerSerialService(quibel::devices::SerialDeviceDiscoveryService* service) override
    {
        Base::registerSerialService(service);
    }
    void registerVantoService(quibel::devices::vanto::IVantoService* service) override
    {
        Base::registerVantoService(service);
    }
    void save(std::shared_ptr<quibel::server::FileContainer> container) override { Base::save(container); }
    void load(std::shared_ptr<quibel::server::FileContainer> container) override { Base::load(container); }
    std::optional<std::map<std::string, std::string>> savedFiles() override { return Base::savedFiles(); }
    std::optional<std::string> savedFile(const std::string& name) override { return Base::savedFile(name); }
    std::unique_ptr<quibel::devices::pelko::SavedFilesMark> markSavedFiles() override
    {
        return Base::markSavedFiles();
    }
    bool loadSavedFiles(const std::map<std::string, std::string>& files) override
    {
        Base::loadSavedFiles(files);
        return true;
    }
    std::string speakerSetting(unsigned int channel) override
    {
        quibel::devices::pelko::SPEAKER_SETTING setting{};
        Base::outputspeakersetting(channel, setting);
        return std::string(reinterpret_cast<const char*>(&setting), sizeof setting);
    }
    bool updateFirmware(const std::string& image) override;

    std::string devicename() override { return Base::devicename(); }
    std::string revision() override { return Base::revision(); }
    std::string presettitle() override { return Base::presettitle(); }
    std::string loadpreset() override { return Base::loadpreset(); }
    bool bridged() override { return Base::bridged(); }
    unsigned int uptime() override { return Base::uptime(); }
    unsigned char standbystate() override { return Base::standbystate(); }
    SUPERMETER supermeter() override { return Base::supermeter(); }
    std::string outputrouting(unsigned int channel) override { return Base::outputrouting(channel); }
    float outputlevel(unsigned int channel) override { return Base::outputlevel(channel); }
    float outputtrim(unsigned int channel) override { return Base::outputtrim(channel); }
    bool outputmute(unsigned int channel) override { return Base::outputmute(channel); }
    bool outputpolarity(unsigned int channel) override { return Base::outputpolarity(channel); }
    quibel::common::Delay outputdelay(unsigned int channel) override { return Base::outputdelay(channel); }
    quibel::common::Delay outputxoverdelay(unsigned int channel) override { return Base::outputxoverdelay(channel); }
    quibel::common::XOver outputxoverhipass(unsigned int channel) override { return Base::outputxoverhipass(channel); }
    quibel::common::XOver outputxoverlopass(unsigned int channel) override { return Base::outputxoverlopass(channel); }
    quibel::common::Limiter limiter(unsigned int channel) override { return Base::limiter(channel); }
    GEQ_PRM outputgraphicseq(unsigned int channel) override { return Base::outputgraphicseq(channel); }
    unsigned int channelflags(unsigned int channel) override { return Base::channelflags(channel); }
    quibel::common::ParametricEq outputusereqsetting(unsigned int channel, unsigned int band) override
    {
        return Base::outputusereqsetting(channel, band);
    }
    std::optional<quibel::common::ParametricEq> speakerEqBand(unsigned int channel, unsigned int band) override
    {
        return Base::outputspeakereqsetting(channel, band);
    }
    std::optional<std::pair<float, float>> loadLimits(unsigned int channel) override
    {
        return std::make_pair(Base::loadmin(channel), Base::loadmax(channel));
    }

    bool setLock(unsigned short value) override { return Base::setLock(value); }
    void setPresetsToWrite(int index, bool write) override { Base::setPresetsToWrite(index, write); }
    bool setPresettitle(std::string title) override { return Base::setPresettitle(std::move(title)); }
    bool setStorePreset(std::string name) override { return Base::setStorePreset(std::move(name)); }
    bool setLoadPreset(std::string name) override { return Base::setLoadPreset(std::move(name)); }
    void clearPreset(int index) override { Base::clearPreset(index); }
    bool setGpiPreset(unsigned int input, std::string name) override
    {
        return Base::setGpiPreset(input, std::move(name));
    }
    bool loadSpeakerSetting(unsigned int channel, const std::string& archive) override
    {
        return Base::loadSpeakerSetting(channel, archive);
    }
    bool clearSpeakerSetting(unsigned int channel) override { return Base::clearSpeakerSetting(channel); }

private:
    const PELKOPROTOCOL m_protocol;
};

} // namespace pelko::server
