#pragma once
// The amplifier driver the product server creates for each amplifier: the data mirror, the
// object map that binds every value of it to a value object and a device object, and the
// property interface through which the server reads, changes and observes those values.

#include <quibeldevices-pelko/ConfigurationPreview.h>
#include <quibeldevices-pelko/PelkoData.h>
#include <quibeldevices-pelko/PelkoProperties.h>
#include <quibeldevices-pelko/SerialProbes.h>
#include <quibeldevices-pelko/TBXDevice.h>
#include <quibeldevices-pelko/TBXFirmware.h>
#include <quibeldevices-pelko/ValueObjects.h>
#include <quibeldevices-pelko/quibeldevices-pelko_export.h>

#include <quibeldevices-vanto/OcaDeviceEx.h>

#include <quibeldevices-common/DspRecords.h>
#include <quibeldevices-common/VariableValueObject.h>

#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>
#include <boost/uuid/uuid.hpp>

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quibel::server {
class FileContainer;
} // namespace quibel::server

namespace quibel::devices::pelko {

class SavedFilesMark;

// Index shapes of the property families (PelkoProperties.h): argument lists and slot counts.
#define QUIBEL_PELKO_ARGS_DEV
#define QUIBEL_PELKO_ARGS_CH unsigned int index,
#define QUIBEL_PELKO_ARGS_UEQ unsigned int channel, unsigned int band,
#define QUIBEL_PELKO_ARGS_SEQ unsigned int channel, unsigned int band,
#define QUIBEL_PELKO_ARGS_UPRE unsigned int index,
#define QUIBEL_PELKO_ARGS_FPRE unsigned int index,
#define QUIBEL_PELKO_PARAMS_DEV
#define QUIBEL_PELKO_PARAMS_CH unsigned int index
#define QUIBEL_PELKO_PARAMS_UEQ unsigned int channel, unsigned int band
#define QUIBEL_PELKO_PARAMS_SEQ unsigned int channel, unsigned int band
#define QUIBEL_PELKO_PARAMS_UPRE unsigned int index
#define QUIBEL_PELKO_PARAMS_FPRE unsigned int index
#define QUIBEL_PELKO_SIZE_DEV 1
#define QUIBEL_PELKO_SIZE_CH 2
#define QUIBEL_PELKO_SIZE_UEQ 10
#define QUIBEL_PELKO_SIZE_SEQ 12
#define QUIBEL_PELKO_SIZE_UPRE 50
#define QUIBEL_PELKO_SIZE_FPRE 18
#define QUIBEL_PELKO_SIZE_GEQ 62

class QUIBELDEVICES_PELKO_EXPORT PelkoDriver : public tbx::TBXDevice,
                                               public vanto::OcaDeviceEx,
                                               public IPresetIndexTranslator {
    // The value-object kind of a family whose value object is a VariableValueObject itself.
    struct Plain;
    template <typename Kind, typename Root, typename Stored>
    struct SlotTypeOf {
        using type = Kind;
    };
    template <typename Root, typename Stored>
    struct SlotTypeOf<Plain, Root, Stored> {
        using type = common::VariableValueObject<Root, Stored>;
    };
    template <typename Kind, typename Root, typename Stored>
    using SlotType = typename SlotTypeOf<Kind, Root, Stored>::type;

public:
    using ChangedSlot = boost::signals2::signal<void()>::slot_type;
    template <typename V>
    using ValueSlot = typename boost::signals2::signal<void(V)>::slot_type;

    static constexpr int kUserEqBands = 5;
    static constexpr int kSpeakerEqBands = 6;
    static constexpr int kGraphicEqBands = 31;

    // Builds the object map of the protocol and sets the initial data; no device traffic.
    PelkoDriver(const boost::uuids::uuid& id, PELKOPROTOCOL protocol, std::uint8_t modelCode);
    // Stops the thread (closing the link first) and waits for it.
    ~PelkoDriver() override;

    static constexpr int PELKO_VENDOR_ID = 4617;
    static constexpr int PELKO_PRODUCT_ID = 13;
    // The texts of the state signal (state CONNECTING, state unchanged) when the first connection
    // of going online fails: the amplifier was not reached, or it was and answered nothing.
    static constexpr const char* DID_NOT_CONNECT = "did not connect";
    static constexpr const char* DOES_NOT_ANSWER = "does not answer";
    // The lowest firmware version a serial connection accepts.
    static constexpr const char* PELKO_FIRMWAREVERSION_DURING_DEVELOPMENT = "0.1.0";

    // Starts the driver thread; true reads the amplifier's configuration after each connect,
    // false writes the driver's. A no-op while connected or connecting. Always true.
    bool goOnline(bool readConfiguration) override;
    // Asks the loop to disconnect and end; returns at once.
    void goOffline() override;
    // Reads from the amplifier everything that going online writing would write (the audible
    // preset where its fingerprint is not the driver's, the device setting, over the serial link
    // also the bridge and link switches and the user presets marked to be written) on a probe
    // thread or a short network session of its own, and compares it with the driver's, writing
    // nothing. Only while the driver thread has ended: otherwise, and when the amplifier does not
    // answer, not present. The caller waits.
    ConfigurationPreview previewConfiguration();
    // The items in which the amplifier, when its connection came back in this call, differed
    // from what it played when the connection was lost; the driver's values were then written
    // to it. Empty when it came back the same (or has not come back). At the first connection of
    // going online writing after a preview that did not reach it, the items in which it differed
    // from the driver's values, which were written.
    std::vector<Difference> cameBackDifferent() const;
    // Reconnects through the new string (reading the configuration) when ONLINE.
    void setConnection(const std::string& connection) override;
    void test();

    // Steady-clock nanoseconds for the run loop's intervals and the debounce checks; empty
    // means the steady clock. Set before goOnline.
    std::function<std::int64_t()> clock;

    // Hands a firmware image to the driver thread, which updates the amplifier instead of
    // running its loop; refused (false, the reason raised with the unchanged state) unless
    // OFFLINE with the thread ended and the image fits one file frame.
    bool updateFirmware(const std::string& image);
    // The waits of the update; null means the steady clock. Not owned; set before the update.
    tbx::UpdateClock* firmwareClock = nullptr;

    // The serial probes for discovered ports, each on a thread of its own; the caller waits.
    static bool getDeviceInformation(std::shared_ptr<SerialDeviceInformation> information)
    {
        return SerialProbes::getDeviceInformation(std::move(information));
    }
    static bool findDevice(SerialDeviceDiscoveryService* service, std::string deviceName, FIND_PARAMS params)
    {
        return SerialProbes::findDevice(service, std::move(deviceName), params);
    }

    void stateChanged(common::State state, std::string text, float progress) override;
    // Queues a changed object by its flags while ONLINE, and between the connections of a call
    // that has been online (the reconnect writes it); false (nothing queued) otherwise.
    bool pushWrite(std::shared_ptr<common::IObject> object) override;
    void sessionChanged(std::uint16_t session, bool up) override;

    // The welcome texts of the last serial connect; empty for a network driver.
    std::string getDevice() const;
    std::string getVersion() const;

    // Property families: set<Name> (true when the value changed), <name> (the value; the
    // default value for an index out of range), on<Name>Changed, on<Name>ValueChanged (an
    // empty connection for an index out of range). A family whose value object is missing
    // behaves as an index out of range. Slots run synchronously with the driver mutex held:
    // they must not wait for another thread that takes it.
#define QUIBEL_PELKO_DECLARE_GETTERS(Name, getter, Shape, Kind, Root, Stored, V)                                 \
    V getter(QUIBEL_PELKO_PARAMS_##Shape);                                                                       \
    boost::signals2::connection on##Name##Changed(QUIBEL_PELKO_ARGS_##Shape const ChangedSlot& slot);            \
    boost::signals2::connection on##Name##ValueChanged(QUIBEL_PELKO_ARGS_##Shape const ValueSlot<V>& slot);
#define QUIBEL_PELKO_DECLARE_PROPERTY(Name, getter, Shape, Kind, Root, Stored, V)                                \
    bool set##Name(QUIBEL_PELKO_ARGS_##Shape V value);                                                           \
    QUIBEL_PELKO_DECLARE_GETTERS(Name, getter, Shape, Kind, Root, Stored, V)
    QUIBEL_PELKO_READONLY_PROPERTIES(QUIBEL_PELKO_DECLARE_GETTERS)
    QUIBEL_PELKO_PROPERTIES(QUIBEL_PELKO_DECLARE_PROPERTY)
#undef QUIBEL_PELKO_DECLARE_PROPERTY
#undef QUIBEL_PELKO_DECLARE_GETTERS

    // Raw-record forms beside the value-class forms, on the same value objects and signals.
    bool setOutputSpeakerEqSetting(unsigned int channel, unsigned int band, PEQ_PRM value);
    void outputspeakereqsetting(unsigned int channel, unsigned int band, PEQ_PRM& value);
    bool setOutputSpeakerSetting(unsigned int channel, SPEAKER_SETTING value);
    void outputspeakersetting(unsigned int channel, SPEAKER_SETTING& value);

    // Presets: numbers 0..49 user presets, 50 + n the n-th factory preset of the model.
    DEVICE_PRESET getDefaultPreset() const;
    void clearAudiblePreset();
    // One user preset back to the default; -1 every preset, factory slots to the model's list.
    void clearPreset(int index);
    void transferDevicePresetToAudiblePreset(int index);
    void transferAudiblePresetToDevicePreset(int index);
    // The model's factory number to the table's (50 + row); -1 out of range.
    int translateToPresetIndex(int index) override;
    // The table's number to the model's; -1 outside 50..67, 50 for a row the model lacks.
    int translateFromPresetIndex(int index) override;
    // Marks user preset `index` (or all for -1) to be written at the next connect.
    void setPresetsToWrite(int index, bool write);
    // A copy of the marks, read under the driver mutex.
    std::vector<bool> presetsToWrite();

    // The driver's files in its project container (PelkoDriverPersistence.cpp). `load` sets
    // the value objects only: their signals fire, nothing is queued for the amplifier. A bad
    // "device.json" throws before anything is applied.
    void save(std::shared_ptr<::quibel::server::FileContainer> container);
    void load(std::shared_ptr<::quibel::server::FileContainer> container);
    // What save writes, by file name, without writing it.
    std::map<std::string, std::string> savedFiles();
    // The size of the record a saved file of that name holds, and its kind in words ("a
    // preset"); none for a name that is no record (device.json, a file save does not write).
    struct SavedRecord {
        std::size_t bytes;
        const char* kind;
    };
    static std::optional<SavedRecord> savedRecord(const std::string& name);
    // One file save writes; none for a name it does not write.
    std::optional<std::string> savedFile(const std::string& name);
    // Sets the value objects from those of the saved files named, as load does; the others stay.
    // Throws, changing nothing, when one is not a file save writes or does not read.
    void loadSavedFiles(const std::map<std::string, std::string>& files);
    // From now on keeps each saved file as it is before its first change (see SavedFilesMark).
    std::unique_ptr<SavedFilesMark> markSavedFiles();
    // A speaker-setting archive of the design software onto output channel 0..1; false when
    // it does not parse (nothing changes). Clearing applies the reader's neutral setting.
    bool loadSpeakerSetting(unsigned int channel, const std::string& archive);
    bool clearSpeakerSetting(unsigned int channel);

protected:
    // The JSON speaker-setting import onto channel 0..1; false (nothing changes) for anything
    // but a complete setting.
    bool doDeserializeSpeakersetting(unsigned int channel, const nlohmann::json& setting);

    // Blank meter blocks and zero flag words, as read and as debounced, announced where they
    // differ; nothing is queued.
    void resetRealtimeData();

    std::int16_t get_preset_count();
    std::int16_t get_factory_preset_count();

private:
    friend class SavedFilesMark;
    struct LoadedFiles;

    void doSerialize(nlohmann::json& document);
    // Each file save writes, in the order it writes them.
    void forEachSaved(const std::function<void(const std::string& name, std::string bytes)>& take);
    void doDeserialize(const nlohmann::json& document);
    // Applies what was read and checked in full.
    void applyLoaded(const LoadedFiles& files);
    // The bytes of saved file number `file` (in the order save writes them); the mutex held.
    std::string savedFileBytes(unsigned int file);
    // Before a set writes the bytes at..at+size of the mirror: each open mark keeps the saved
    // files they lie in, unless it has them already. The mutex held.
    void keepSavedFilesAt(const void* at, std::size_t size);
    void keepSavedFile(unsigned int file);

    void init();
    void AddTBXDeviceObjects();
    void AddTBXChannelObjects();
    void AddOCADeviceObjects();
    void AddOCAChannelObjects();
    void initializeData();
    // Connects the device objects' change signals to the driver's change callbacks.
    void initCallbacks();

    // The driver thread (PelkoDriverRunLoop.cpp).
    void run() override;
    void RunLoop(bool readConfiguration) override;
    void runFirmwareUpdate();
    void onlinePass(std::uint32_t& localFingerprint, const std::function<std::uint32_t()>& audibleFingerprint);
    bool sendRemoteControl();
    void writeReleaseBeforeClosing();
    bool refresh(const std::shared_ptr<common::IObject>& object);
    template <typename Transfer>
    bool drain(common::ObjectMessageQeue<common::IObject>& queue, Transfer transfer);
    bool processDSPQueue() override;
    bool processDeviceSettingQueue() override;
    bool processParameterPollQueue(TimePoint now) override;
    bool processWriteQueue();
    bool drainWriteQueue();
    bool processReadQueue();
    // Whether a write of an object with these flags waits in a queue, so a read of the preset or
    // the setting it lives in would take the change back.
    bool writeWaits(std::uint32_t flags);
    // On a reconnect: the driver's value of the object stays, a change made meanwhile waits.
    bool heldBack(const common::IObject& object);
    void writeChangesMadeMeanwhile();
    // ReadSync and fetch unless held back; a failed read is logged by `failed` and sets
    // goingOffline. True when the value was taken.
    template <typename Failed>
    bool readUnlessHeldBack(const std::shared_ptr<common::IObject>& object, Failed failed);
    // goOffline, the destructor or a new connection ends the call: no further connect step.
    bool leaving() const;
    // A transfer of the online pass failed: going offline, and the link is not trusted again.
    void transferFailed();
    void SubscribeObjects() override;
    void UnsubscribeObjects() override;
    void readParametersOnConnect();
    // Whether the amplifier answers a read of its preset fingerprint (one time-out when not).
    bool answers();
    // Whether the amplifier holds other settings than these: on a reconnect, what it played when
    // the connection was lost (a reset, a spare put in its place); what differs is kept.
    bool heldOtherSettingsThan(const DEVICE_PRESET& preset, const DEVICE_SETTING& setting);
    bool cameBackWithOtherSettings();
    // Writing, at a first connection of an amplifier not read before going online: what it
    // holds is compared with what is written. Otherwise nothing is kept.
    void compareBeforeFirstConnection(bool writing);
    void readConfiguration();
    void writeConfiguration();
    template <typename Slots, typename Fingerprints>
    void readPresets(Slots& presetValues, const Fingerprints& fingerprints, DEVICE_PRESET* presets, const char* failure);
    std::int64_t nowNs() const;
    bool elapsedMoreThan(std::int64_t since, std::int64_t ms) const;
    std::string portSuffix() const;
    std::string uuidSuffix() const;
    std::string currentConnection() const;

    // The change callbacks and debounce checks (PelkoDriverCallbacks.cpp).
    void devicesettingChangedCallback();
    void audiblepresetChangedCallback();
    void supermeterChangedCallback();
    void deviceflagsChangedCallback();
    void fingerprintChangedCallback();
    void standbystateChangedCallback();
    void findChangedCallback();
    void checkSupermeterDebounceTimes();
    void checkDeviceflagsDebounceTimes();
    void checkStandbyStateDebounceTimes();

    // Selection of a family's value object; null for an index out of range.
    template <typename Slot, std::size_t N>
    static Slot* slotAt(std::array<Slot, N>& table, unsigned int index);
    template <typename Slot, std::size_t N>
    static Slot* slotAt(std::array<Slot, N>& table, unsigned int channel, unsigned int band, unsigned int bands);
    template <typename VO, typename V>
    bool setProperty(std::shared_ptr<VO>* slot, const V& value);
    template <typename V, typename VO>
    V getProperty(std::shared_ptr<VO>* slot);
    template <typename VO>
    boost::signals2::connection connectChanged(std::shared_ptr<VO>* slot, const ChangedSlot& target);
    template <typename V, typename VO>
    boost::signals2::connection connectValue(std::shared_ptr<VO>* slot, const ValueSlot<V>& target);

    template <typename Root, typename T>
    struct Access;
    template <typename Root, typename T, typename Get, typename Set>
    Access<Root, T> access(Get get, Set set);
    template <typename Root, typename T, typename Get, typename Set, typename Place>
    Access<Root, T> access(Get get, Set set, Place place);
    template <typename Root, typename T, typename Ref>
    Access<Root, T> field(Ref ref);
    template <typename Root, typename T, typename Ref>
    Access<Root, T> bits(Ref ref, unsigned int shift, unsigned int mask);
    struct Tbx;
    template <typename VO, std::size_t N, typename Root, typename T>
    std::shared_ptr<VO> addObject(std::array<std::shared_ptr<VO>, N>& table, std::size_t at, Root& root,
                                  Access<Root, T> accessors, int index1, int index2,
                                  const std::shared_ptr<common::IVariableObject>& parent, const Tbx& tbx);
    template <typename VO, std::size_t N, typename Root, typename T>
    std::shared_ptr<VO> addObject(std::array<std::shared_ptr<VO>, N>& table, std::size_t at, Root& root,
                                  Access<Root, T> accessors, int index1, int index2,
                                  const std::shared_ptr<common::IVariableObject>& parent,
                                  std::shared_ptr<common::IObject> shared);

    // Value-object slots, filled once by the object map.
#define QUIBEL_PELKO_DECLARE_SLOTS(Name, getter, Shape, Kind, Root, Stored, V)                                   \
    std::array<std::shared_ptr<SlotType<Kind, Root, Stored>>, QUIBEL_PELKO_SIZE_##Shape> m_##getter;
#define QUIBEL_PELKO_DECLARE_INTERNAL_SLOTS(member, Shape, Kind, Root, Stored)                                   \
    std::array<std::shared_ptr<SlotType<Kind, Root, Stored>>, QUIBEL_PELKO_SIZE_##Shape> m_##member;
    QUIBEL_PELKO_READONLY_PROPERTIES(QUIBEL_PELKO_DECLARE_SLOTS)
    QUIBEL_PELKO_PROPERTIES(QUIBEL_PELKO_DECLARE_SLOTS)
    QUIBEL_PELKO_INTERNAL_VALUES(QUIBEL_PELKO_DECLARE_INTERNAL_SLOTS)
#undef QUIBEL_PELKO_DECLARE_SLOTS
#undef QUIBEL_PELKO_DECLARE_INTERNAL_SLOTS

protected:
    // Ends the thread (closing the link first) and waits for it. A derived class calls it in its
    // own destructor: the loop calls virtual members until it has ended.
    void stopThread();

    // The mirror; every access holds the driver mutex.
    PelkoData data{};
    bool parametersReadOnConnect = false;
    std::condition_variable loopWait;
    std::mutex loopMutex;
    std::atomic<bool> readConfigurationOnConnect{true};
    std::atomic<bool> firmwareUpdateMode{false};
    // Steady-clock nanoseconds of the run loop.
    std::int64_t lastStandbyPoll = 0;
    std::int64_t lastRemoteControl = 0;
    std::int64_t lastDeviceSettingPoll = 0;
    // setConnection while ONLINE: end the running call so a fresh one reads the configuration.
    std::atomic<bool> reconnectRequested{false};
    // The direction of the call RunLoop is in.
    std::atomic<bool> callReadsConfiguration{true};
    // The call RunLoop is in has been online: between its connections changes are queued, and
    // its reconnects write them and read the rest.
    std::atomic<bool> callWasOnline{false};

private:
    // The connection string is written by the server's threads and read at each connect.
    mutable std::mutex m_connectionMutex;
    // Whether run() is (still) going; goOnline and run's exit decide under the lock together.
    std::mutex m_lifeMutex;
    bool m_threadActive = false;
    tbx::SteadyUpdateClock m_updateClock;
    // Driver thread only: since the connection came up, a transfer of the online pass failed.
    bool m_transferFailed = false;
    // Driver thread only: the connection reached ONLINE; its end keeps what the amplifier played.
    bool m_onlineThisConnection = false;
    DEVICE_PRESET m_lostPreset{};
    DEVICE_SETTING m_lostSetting{};
    mutable std::mutex m_cameBackMutex;
    std::vector<Difference> m_cameBackDifferent;
    // The last preview did not reach the amplifier; going online writing then compares it at the
    // first connection, until one comes online or the driver goes offline.
    std::atomic<bool> m_unreadByPreview{false};
    std::atomic<bool> m_compareFirstConnection{false};
    // Driver thread only: the debounced flags were told once in this connection, changed or not.
    bool m_channelFlagsTold = false;
    bool m_deviceFlagsTold = false;
    // The open marks of the saved files; under the driver mutex.
    std::vector<SavedFilesMark*> m_marks;
};

// The driver's saved files as they were when the mark was made, each kept as it first changes
// (copy on first write): an undoable edit learns what it changed in the driver at the cost of
// what changed, not of all the files. Changes from any thread count, the amplifier's reports
// too. Made by PelkoDriver::markSavedFiles; a mark that outlives its driver tells nothing.
class QUIBELDEVICES_PELKO_EXPORT SavedFilesMark {
public:
    ~SavedFilesMark();
    SavedFilesMark(const SavedFilesMark&) = delete;
    SavedFilesMark& operator=(const SavedFilesMark&) = delete;

    struct Change {
        std::string before;
        std::string after;
    };
    // The files whose bytes now differ from those at the mark, by name.
    std::map<std::string, Change> changes() const;
    // Every saved file as it was at the mark.
    std::map<std::string, std::string> filesAtMark() const;
    // How many files it keeps, changed or not.
    std::size_t kept() const;

private:
    friend class PelkoDriver;
    explicit SavedFilesMark(PelkoDriver& driver) : m_driver(&driver) {}

    PelkoDriver* m_driver;
    // By file number, as the driver first changed each.
    std::map<unsigned int, std::string> m_kept;
};

} // namespace quibel::devices::pelko
