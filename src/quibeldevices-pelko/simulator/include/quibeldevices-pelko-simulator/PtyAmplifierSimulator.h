#pragma once
// A simulated amplifier on the master side of a pseudo-terminal, for tests and for running the
// product without hardware. It sends its welcome message whenever the host clears the port's
// buffers (what every open does), answers each TBX parameter read and write with one complete
// frame from a store of parameters, and never sends anything unasked. A test can silence it,
// falsify its answers, cut them into pieces, choose the welcome and read the frames it got, and
// give it the faults a show meets: slow answers, a dropped link, a restart, raised flags.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace quibel::devices::tbx::sim {

struct AmplifierIdentity {
    std::string serial = "SIM00001"; // parameter 28
    std::string version = "1.0.0"; // parameter 1 and the welcome's version line
    std::string device = "Pelko Amplifier"; // the welcome's device line
    std::string bootloaderDevice = "Pelko Amplifier Bootloader"; // the bootloader's device line
    std::string bootloaderVersion = "BL 1.0";
    std::string updatedVersion = "2.0.0"; // parameter 1 once the bootloader started the application
};

class PtyAmplifierSimulator {
public:
    using Bytes = std::vector<std::uint8_t>;

    enum class Fault {
        None,
        Silent, // reads every frame, answers none
        WrongObjectId, // answers carry the object id + 1
        WrongSubIndex, // answers carry the sub index + 1
        ErrorStatus, // answers carry a non-zero status
    };

    // Faults of the bootloader; each applies to the phase (command 2, 3 or 4) it was set for,
    // or to every phase.
    enum class BootloaderFault {
        None,
        StayBusy, // state requests answer busy for ever
        ReportFailed, // state requests answer failed (2)
        UnknownState, // state requests answer 5
        NoFileAnswer, // the file frame is read but not acknowledged
        StayInBootloader, // command 5 leaves it in the bootloader
        FailOneStateQuery, // the phase's first state request gets a device error frame
    };
    static constexpr std::uint32_t kFirmwareObjectId = 0x6675636B;
    static constexpr int kAnyPhase = 0;

    enum class Welcome {
        Standard, // every line of the format
        DeviceOnly, // the device line and the blank line
        JunkFirst, // noise, then the standard message
        CommandPrompt, // the device's prompt, then the standard message
        LongLines, // device and version lines of 200 characters
        Endless, // 8 KiB of text without the blank line
        None, // nothing at all
    };

    // A new pseudo-terminal (slave raw) whose slave is reachable as the symlink linkPath, which
    // must not exist yet, or be the dangling link of a simulator that died, and is removed again
    // by the destructor. Throws std::system_error.
    static std::unique_ptr<PtyAmplifierSimulator> atLink(const std::string& linkPath, AmplifierIdentity identity = {});
    // Serves a master descriptor the caller keeps owning (a umockdev device's), which must stay
    // open while the simulator lives. Throws std::system_error.
    static std::unique_ptr<PtyAmplifierSimulator> onMaster(int masterFd, AmplifierIdentity identity = {});

    ~PtyAmplifierSimulator();
    PtyAmplifierSimulator(const PtyAmplifierSimulator&) = delete;
    PtyAmplifierSimulator& operator=(const PtyAmplifierSimulator&) = delete;

    const std::string& linkPath() const { return m_linkPath; } // empty for onMaster
    // A copy: a link that dropped comes back on another pseudo-terminal.
    std::string slavePath() const;
    const AmplifierIdentity& identity() const { return m_identity; }

    static std::string welcomeText(Welcome kind, const AmplifierIdentity& identity);
    void setWelcome(Welcome kind);
    void setWelcomeText(std::string text);

    // The payload size of a parameter of the amplifier's map (the driver's serial object map);
    // none for any other.
    static std::optional<std::size_t> payloadSize(std::uint32_t objectId, std::uint32_t subIndex);
    // Stores a parameter's bytes as the amplifier would hold them (any size; an unknown
    // parameter becomes known). As on the amplifier, a value that is part of the audible preset
    // (7) or the device setting (6), such as a channel's level or a PEQ band, is kept in that
    // record only: setting it edits the record (and so its fingerprint), and setting the record
    // changes what the value reads. False, nothing stored, for such a value of another size.
    bool setParameter(std::uint32_t objectId, std::uint32_t subIndex, Bytes bytes);
    template <typename T>
    void setRecord(std::uint32_t objectId, std::uint32_t subIndex, const T& record)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        Bytes bytes(sizeof(T));
        std::memcpy(bytes.data(), &record, sizeof(T));
        setParameter(objectId, subIndex, std::move(bytes));
    }
    // What a read answers now: the stored bytes, zeros when never set, and for the fingerprint
    // parameters (15, 32/i, 33/j) the fingerprint of the preset (7, 13/i, 14/j). None when unknown.
    std::optional<Bytes> parameter(std::uint32_t objectId, std::uint32_t subIndex) const;

    void setFault(Fault fault);

    // The meter block (parameter 10) reads as an amplifier's with no signal (every level at
    // -128 dB) until a test level is set: a steady signal of that many dBFS on both inputs,
    // and on each output that level plus the channel's output level, or none while muted.
    static constexpr std::uint32_t kMeterObjectId = 10;
    void setTestLevel(std::optional<int> dbfs);

    // Bootloader mode: firmware-update command 1 enters it (the next open sends a welcome whose
    // device line names the bootloader), commands 2, 3 and 4 are acknowledged, state requests
    // answer busy for busyPolls requests after each command and then finished, one file frame
    // takes the image, and command 5 returns to the application with the updated version.
    void setBootloader(bool on);
    bool inBootloader() const;
    void setBootloaderFault(BootloaderFault fault, int phaseCommand = kAnyPhase);
    void setBusyPolls(int polls);
    // The data of the last file frame and how many came.
    Bytes firmwareImage() const;
    std::size_t fileFrames() const;
    // The firmware-update commands received, in order.
    std::vector<std::uint32_t> firmwareCommands() const;
    // Answers and welcome go out in writes of this many bytes (0: whole).
    void setPieceSize(std::size_t bytes);

    // The answer to the next read of the parameter (any sub index) waits until releaseAnswer(),
    // a drop of the link or the end: meanwhile the host is inside that read.
    void holdNextAnswer(std::uint32_t objectId);
    // Whether such a read came and its answer is held (within the time-out).
    bool waitForHeldAnswer(std::chrono::milliseconds timeout) const;
    // Lets the held answer go, or forgets the hold when no read came.
    void releaseAnswer();

    // The frames received, in arrival order.
    std::vector<Bytes> receivedFrames() const;
    std::size_t welcomesSent() const;
    // How often the host closed its end.
    std::size_t hostCloses() const;
    void clearLog();
    bool waitForFrames(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForWelcomes(std::size_t count, std::chrono::milliseconds timeout) const;
    bool waitForHostCloses(std::size_t count, std::chrono::milliseconds timeout) const;

    // ---- The faults a show meets ----
    // Each answer waits this long before it leaves (0: none), as from a busy amplifier.
    void setAnswerDelay(std::chrono::milliseconds delay);
    // The link drops as when the cable is pulled: the host's port hangs up and the link path is
    // gone, until plugIn() or, when given, for `away`. Then a fresh pseudo-terminal serves the
    // same path with the amplifier's state as it was. Both return once it is done; false for a
    // simulator without a link (onMaster), or when the link cannot be made again.
    bool unplug(std::optional<std::chrono::milliseconds> away = std::nullopt);
    bool plugIn();
    bool pluggedIn() const;
    bool waitForPluggedIn(std::chrono::milliseconds timeout) const;
    // A device reset: the link drops, every value goes back to the factory's (the presets of the
    // factory table; identity, test level and load faults stay), and the link is back after `away`.
    // Returns once the link dropped, like unplug().
    bool restartFactoryFresh(std::chrono::milliseconds away = std::chrono::milliseconds(0));
    // The factory's presets in the audible preset (7), the user presets (13) and the factory
    // presets (14), in the current format (a new simulator holds zeros, format 0).
    void loadFactoryPresets();

    // Flags reported where the driver polls them: protect in the device flags (64), the others in
    // the status of a channel's meter block (10), also over a meter a test stored.
    enum class ChannelFault {
        Clip,
        PeakLimit,
        SpeakerLimit,
        PowerLimit,
        VoltageLimit,
        AmplifierLimit,
        OpenLoad, // reported with an impedance above any speaker's
        ShortLoad, // reported with an impedance near zero
    };
    static constexpr std::uint32_t kDeviceFlagsObjectId = 64;
    void setProtect(bool on);
    bool setChannelFault(unsigned int channel, ChannelFault fault, bool on);

private:
    PtyAmplifierSimulator(int masterFd, bool ownsMaster, std::string linkPath, AmplifierIdentity identity);

    void loop();
    // Drops or brings back the link as asked; on the loop's thread.
    void serveLinkRequests(bool& hungUp, Bytes& input);
    bool requestUnplug(std::optional<std::chrono::milliseconds> away, bool reset);
    void wakeLoop() const;
    bool openPtyLocked();
    void factoryResetLocked();
    void loadFactoryPresetsLocked();
    void handleFrame(const Bytes& frame);
    std::optional<Bytes> handleBootloaderLocked(const Bytes& frame, bool& handled);
    void send(const Bytes& bytes);
    std::optional<Bytes> parameterLocked(std::uint32_t objectId, std::uint32_t subIndex) const;
    Bytes meterLocked() const;
    bool storeLocked(const std::pair<std::uint32_t, std::uint32_t>& key, Bytes bytes);
    template <typename Pred>
    bool waitUntil(std::chrono::milliseconds timeout, Pred pred) const;

    int m_master;
    bool m_ownsMaster;
    int m_wake = -1;
    std::string m_linkPath;
    std::string m_slavePath;
    AmplifierIdentity m_identity;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::map<std::pair<std::uint32_t, std::uint32_t>, Bytes> m_store;
    std::optional<std::string> m_welcome;
    Fault m_fault = Fault::None;
    std::optional<int> m_testLevel;
    std::size_t m_pieceSize = 0;
    std::vector<Bytes> m_frames;
    std::size_t m_welcomes = 0;
    std::size_t m_hostCloses = 0;
    bool m_bootloader = false;
    BootloaderFault m_bootloaderFault = BootloaderFault::None;
    int m_faultPhase = kAnyPhase;
    int m_busyPolls = 1;
    int m_phase = 0;
    int m_busyLeft = 0;
    bool m_queryFailed = false;
    Bytes m_image;
    std::size_t m_fileFrames = 0;
    std::vector<std::uint32_t> m_firmwareCommands;

    std::chrono::milliseconds m_answerDelay{0};
    std::optional<std::uint32_t> m_holdNext;
    bool m_holding = false;
    std::uint32_t m_channelFaults[2] = {0, 0}; // bit per ChannelFault
    // The link as asked (m_wantUnplugged, until m_backAt) and as the loop has made it.
    bool m_wantUnplugged = false;
    bool m_resetWanted = false;
    std::optional<std::chrono::steady_clock::time_point> m_backAt;
    bool m_unplugged = false;
    std::size_t m_drops = 0;
    std::size_t m_plugAttempts = 0;

    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace quibel::devices::tbx::sim
