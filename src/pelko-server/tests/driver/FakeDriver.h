/*
 * Stands in for an amplifier driver without any device: getters answer from public fields or fixed
 * values, and commands append a line of text to a call list that tests compare. Apart from the few
 * that also set a field, commands change nothing else, so a test fills the fields itself, directly
 * or through fromDevice when the change has to come from another thread. The mutex guards only the
 * call list, not the fields. Of the fields, only name is carried over by save and load.
 */
#pragma once
// A driver of the tests' own: a mirror the test fills, a record of every command, a thread of
// its own for values that change "on the device", and a marker file written on save.

#include <pelko-server/driver/AmplifierDriver.h>

#include <quibelserver-common/FileContainer.h>
#include <quibelserver-common/Uuid.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelko::server::test {

class FakeDriver : public IAmplifierDriver {
public:
    FakeDriver(const boost::uuids::uuid& id, PELKOPROTOCOL protocol)
        : m_id(id)
        , m_protocol(protocol)
    {
        // These two structs have no initializer below, so without this a getter would return
        // indeterminate bytes until a test fills them.
        std::memset(&meter, 0, sizeof meter);
        std::memset(&graphicEq, 0, sizeof graphicEq);
    }
    ~FakeDriver() override
    {
        // Destroying a std::thread that is still joinable ends the process.
        if (m_thread.joinable())
            m_thread.join();
    }

    // Runs the change on a thread of the driver's own, as values read from a device arrive.
    void fromDevice(std::function<void()> change)
    {
        if (m_thread.joinable())
            m_thread.join();
        m_thread = std::thread(std::move(change));
        // Joining here means the change is complete and visible to the caller on return, so the
        // fields need no lock. A change that waits for the calling thread would deadlock.
        m_thread.join();
    }

    // Returns a copy taken under the lock, so a test can walk it while another thread goes on
    // recording.
    std::vector<std::string> calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    // Lets a test drop the calls made while it was setting up and compare only what follows.
    void clearCalls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.clear();
    }

    boost::uuids::uuid getId() const override { return m_id; }
    PELKOPROTOCOL pelkoprotocol() override { return m_protocol; }
    void setConnection(const std::string& connection) override { record("setConnection " + connection); }
    // Succeeds at once with nothing connected; goOnline(true) is recorded as "goOnline 1".
    bool goOnline(bool reading) override
    {
        record(std::string("goOnline ") + (reading ? "1" : "0"));
        return true;
    }
    void goOffline() override { record("goOffline"); }
    void registerSerialService(quibel::devices::SerialDeviceDiscoveryService* service) override
    {
        // Kept so a test can compare it with the service it expects; the fake never calls into it.
        serialService = service;
        record("registerSerialService");
    }
    void registerVantoService(quibel::devices::vanto::IVantoService* service) override
    {
        vantoService = service;
        record("registerVantoService");
    }
    void save(std::shared_ptr<quibel::server::FileContainer> container) override
    {
        // The path outlives the container, so a test can check afterwards whether a temporary
        // folder is gone.
        savedTo = container->path();
        container->set("marker", name);
        record("save");
    }
    // Carries the same marker as save but leaves no entry in the call list and does not touch
    // savedTo.
    std::optional<std::map<std::string, std::string>> savedFiles() override
    {
        // What save writes into a fresh folder.
        const nlohmann::json content{{"marker", name}, {"schema", "unknown"}, {"schemaVersion", {0, 0, 0}}};
        return std::map<std::string, std::string>{{"content.json", content.dump(1)}};
    }
    void load(std::shared_ptr<quibel::server::FileContainer> container) override
    {
        // Content without a marker, such as "{}", leaves the name as it was.
        if (container->has("marker"))
            name = container->get("marker").get<std::string>();
        record("load");
    }
    bool updateFirmware(const std::string& image) override
    {
        // Only the size is recorded, so an image of 3 bytes gives "updateFirmware 3".
        record("updateFirmware " + std::to_string(image.size()));
        return true;
    }

    std::string devicename() override { return name; }
    std::string revision() override { return version; }
    std::string presettitle() override { return title; }
    std::string loadpreset() override { return loaded; }
    bool bridged() override { return isBridged; }
    unsigned int uptime() override { return upTime; }
    unsigned char standbystate() override { return standby; }
    SUPERMETER supermeter() override { return meter; }
    std::string outputrouting(unsigned int) override { return "A+B"; }
    // Channel 0 differs from the others, so a mix-up of the first two channels shows in the
    // values.
    float outputlevel(unsigned int channel) override { return channel == 0 ? -3.0f : -6.0f; }
    float outputtrim(unsigned int) override { return 0.0f; }
    bool outputmute(unsigned int channel) override { return channel == 1; }
    bool outputpolarity(unsigned int) override { return false; }
    quibel::common::Delay outputdelay(unsigned int) override { return {}; }
    quibel::common::Delay outputxoverdelay(unsigned int) override { return {}; }
    quibel::common::XOver outputxoverhipass(unsigned int) override { return {}; }
    quibel::common::XOver outputxoverlopass(unsigned int) override { return {}; }
    quibel::common::Limiter limiter(unsigned int) override { return {}; }
    GEQ_PRM outputgraphicseq(unsigned int) override { return graphicEq; }
    // The modulo keeps the index inside the two entries: channel 3 reads flags[1].
    unsigned int channelflags(unsigned int channel) override { return flags[channel % 2]; }
    quibel::common::ParametricEq outputusereqsetting(unsigned int, unsigned int) override { return {}; }

    bool setLock(unsigned short value) override
    {
        record("setLock " + std::to_string(value));
        return true;
    }
    void setPresetsToWrite(int index, bool write) override
    {
        record("setPresetsToWrite " + std::to_string(index) + (write ? " 1" : " 0"));
    }
    bool setPresettitle(std::string text) override
    {
        record("setPresettitle " + text);
        // The new title is read back by presettitle at once, whereas setLoadPreset leaves loaded
        // alone until the test changes it.
        title = text;
        return true;
    }
    bool setStorePreset(std::string preset) override
    {
        record("setStorePreset " + preset);
        return true;
    }
    bool setLoadPreset(std::string preset) override
    {
        record("setLoadPreset " + preset);
        return true;
    }
    void clearPreset(int index) override { record("clearPreset " + std::to_string(index)); }
    bool setGpiPreset(unsigned int input, std::string preset) override
    {
        // The quotes keep an empty preset visible: input 2 with no preset gives "setGpiPreset 2
        // ''".
        record("setGpiPreset " + std::to_string(input) + " '" + preset + "'");
        return true;
    }
    bool loadSpeakerSetting(unsigned int channel, const std::string& archive) override
    {
        record("loadSpeakerSetting " + std::to_string(channel) + " " + archive);
        return true;
    }
    bool clearSpeakerSetting(unsigned int channel) override
    {
        record("clearSpeakerSetting " + std::to_string(channel));
        return true;
    }

    // The mirror.
    std::string name;
    std::string version;
    std::string title;
    std::string loaded;
    bool isBridged = false;
    unsigned int upTime = 0;
    unsigned char standby = 0;
    SUPERMETER meter;
    GEQ_PRM graphicEq;
    unsigned int flags[2] = {0, 0};

    // Neither service pointer is owned, and each stays null until its register call, which shows
    // which link was chosen.
    quibel::devices::SerialDeviceDiscoveryService* serialService = nullptr;
    quibel::devices::vanto::IVantoService* vantoService = nullptr;
    std::string savedTo;

private:
    // Commands may arrive on a different thread from the one reading calls, so appending takes the
    // same lock.
    void record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }

    boost::uuids::uuid m_id;
    PELKOPROTOCOL m_protocol;
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::thread m_thread;
};

} // namespace pelko::server::test
