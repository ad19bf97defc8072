#pragma once
// The amplifier's bootloader on the TBX link: the frames only it understands (firmware-update
// commands, state requests, file transfer), their readers, and the update itself, which restarts
// the amplifier into its bootloader, erases, sends the image, programs, verifies and restarts
// the application, reporting each step. The update blocks the thread that owns the port.

#include <quibeldevices-pelko/Device.h>
#include <quibeldevices-pelko/quibeldevices-pelko_export.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QSerialPort;

namespace quibel::devices {
class SerialDeviceDiscoveryService;
}

namespace quibel::devices::tbx {

// The bootloader's one object, sent as the bytes 66 75 63 6B.
inline constexpr std::uint32_t TBX_FW_UPDATE_OBJECT_ID = 0x6675636B;
inline constexpr std::size_t TBX_FW_UPDATE_CMD_SIZE = 27;
inline constexpr std::size_t TBX_FW_STATE_REQUEST_SIZE = 21;
inline constexpr std::size_t TBX_FW_FILE_HEADER_SIZE = 12;
inline constexpr std::size_t TBX_FW_FILE_READ_SIZE = 312;
// The whole image travels in one file frame of at most this many data bytes.
inline constexpr std::size_t TBX_FW_MAX_IMAGE = 256000;

enum FirmwareCommand : int {
    FW_START_BOOTLOADER = 1,
    FW_ERASE = 2,
    FW_PROGRAM = 3,
    FW_VERIFY = 4,
    FW_START_APPLICATION = 5,
};

enum BootloaderState : int {
    BOOTLOADER_FINISHED = 0,
    BOOTLOADER_BUSY = 1,
    BOOTLOADER_FAILED = 2,
};

QUIBELDEVICES_PELKO_EXPORT std::size_t buildFWUpdateCmd(char* out, std::uint16_t address, std::uint32_t objectId,
                                                        std::uint32_t command);
QUIBELDEVICES_PELKO_EXPORT std::size_t buildFWStateRequest(char* out, std::uint16_t address, std::uint32_t objectId);
// The 12-byte header of a file write frame carrying n data bytes.
QUIBELDEVICES_PELKO_EXPORT std::size_t buildFWFileHeader(char* out, std::uint16_t address, std::uint32_t n);
QUIBELDEVICES_PELKO_EXPORT std::size_t buildFWFileRead(char* out, std::uint16_t address);

// How the firmware-update reader judges one complete frame.
struct FWAnswerCheck {
    enum Verdict {
        Acknowledged, // a write acknowledgement; no state
        StateRead, // a read answer; state holds the bootloader state
        ObjectIdDiffers,
        AcknowledgementStatus,
        ReadStatus,
        PayloadLength,
        DeviceError,
        UnknownServiceOrCommand,
        TooShort,
    };
    Verdict verdict = UnknownServiceOrCommand;
    std::uint8_t service = 0;
    std::uint8_t command = 0;
    std::uint32_t objectId = 0; // as received
    std::uint32_t subIndex = 0; // as received
    std::uint32_t lengthField = 0;
    std::uint32_t payloadLength = 0;
    int state = 0;
    std::int32_t errorCode = 0;
    std::string errorText;
};

// The acceptance rules for the answer to a command or a state request of objectId.
QUIBELDEVICES_PELKO_EXPORT FWAnswerCheck checkFWUpdateAnswer(const char* frame, std::size_t size,
                                                             std::uint32_t objectId);
// The report line of a rejected answer; empty when accepted.
QUIBELDEVICES_PELKO_EXPORT std::string fwAnswerReport(const FWAnswerCheck& check, std::uint32_t objectId);
inline bool fwAnswerAccepted(const FWAnswerCheck& check)
{
    return check.verdict == FWAnswerCheck::Acknowledged || check.verdict == FWAnswerCheck::StateRead;
}

// The bootloader's link operations; the port is the shared pointer passed by value.
class QUIBELDEVICES_PELKO_EXPORT TBXFirmwareLink {
public:
    using SerialPortPtr = std::shared_ptr<QSerialPort>;

    // Always with a 5000 ms write time-out.
    static bool WriteTBXFWUpdateCmd(SerialPortPtr port, std::uint16_t address, int objectId, int command,
                                    int timeout);
    static bool RequestTBXFWUpdateState(SerialPortPtr port, std::uint16_t address, int objectId, int unused,
                                        int timeout);
    // An acknowledgement leaves *state as it was; a state answer sets it.
    static bool ReadTBXFWUpdateCmdAnswer(SerialPortPtr port, std::uint16_t address, int objectId, int unused,
                                         int* state, int timeout);
    // Accepts what ReadTBXFWUpdateCmdAnswer accepts.
    static bool ReadTBXFWUpdateStateAnswer(SerialPortPtr port, std::uint16_t address, int objectId, int unused,
                                           int* state, int timeout);
    // n from 1 to TBX_FW_MAX_IMAGE; anything else is refused without writing.
    static bool WriteFWFile(SerialPortPtr port, std::uint16_t address, std::uint32_t unused1, std::uint32_t unused2,
                            const char* data, int n, int timeout);
    static bool ReadFWFile(SerialPortPtr port, std::uint16_t address, std::uint32_t unused1, std::uint32_t unused2,
                           int timeout);
    static bool ReadTBXFWFileMessage(SerialPortPtr port, std::uint16_t* address, std::uint32_t* objectId,
                                     std::uint8_t* status, char* data, int* length, int timeout);
};

// Where the update's waits come from, so a test can run it in moments and a stop can cut
// every wait short.
class QUIBELDEVICES_PELKO_EXPORT UpdateClock {
public:
    virtual ~UpdateClock();
    // Monotonic time since any fixed point.
    virtual std::chrono::milliseconds now() = 0;
    // False when a stop cut the wait short.
    virtual bool sleep(std::chrono::milliseconds duration) = 0;
};

class QUIBELDEVICES_PELKO_EXPORT SteadyUpdateClock : public UpdateClock {
public:
    std::chrono::milliseconds now() override;
    bool sleep(std::chrono::milliseconds duration) override;
    // Ends the current wait and every later one until reset.
    void stop();
    void reset();

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
};

// The link time-outs of the update, in milliseconds.
struct FirmwareUpdateTimeouts {
    int link = 5000;
    int file = 15000;
    int welcome = 2000;
};

// Why an update may not start now; none when it may.
QUIBELDEVICES_PELKO_EXPORT std::optional<std::string> firmwareUpdateRefusal(common::State state, bool threadRunning,
                                                                            bool updateMode,
                                                                            const std::string& image);
// The port of a device listed by the service under (name, "13", "4617"); else the name itself.
QUIBELDEVICES_PELKO_EXPORT std::string serialPortNameFor(SerialDeviceDiscoveryService* service,
                                                         const std::string& name);

// The update sequence; every step is raised as (state, text, progress).
class QUIBELDEVICES_PELKO_EXPORT FirmwareUpdater {
public:
    using SerialPortPtr = std::shared_ptr<QSerialPort>;
    using Raise = std::function<void(common::State, std::string, float)>;

    FirmwareUpdater(UpdateClock& clock, Raise raise, FirmwareUpdateTimeouts timeouts = {});

    // On an open port whose welcome was read: true when the amplifier runs the new firmware.
    // device and version get the welcome lines of the bootloader, then of the application.
    bool FirmwareUpdate(SerialPortPtr port, std::string& device, std::string& version, const std::string& image);

    // All the driver thread does in update mode: opens the port (created when null), reads the
    // welcome, runs FirmwareUpdate, closes the port, calls leaveUpdateMode and raises OFFLINE.
    void RunUpdateFirmware(SerialPortPtr& port, const std::string& portName, std::string& device,
                           std::string& version, const std::string& image,
                           const std::function<void()>& leaveUpdateMode);

private:
    struct Phase;
    void raise(common::State state, const std::string& text, int step, const std::string& debug);
    void step(const std::string& text, int k);
    bool fail(const std::string& text, int k);
    bool stopped();
    bool sleep(int ms);
    long long secondsSince(std::chrono::milliseconds start);
    bool command(const SerialPortPtr& port, int code, bool readAcknowledgement);
    bool queryState(const SerialPortPtr& port);
    bool startPhase(const SerialPortPtr& port, const Phase& phase);
    enum class PollEnd { Done, Failed };
    PollEnd poll(const SerialPortPtr& port, const Phase& phase);
    bool reopen(const SerialPortPtr& port, const std::string& name, int retrySleep, int limit, const char* failure,
                int k);

    UpdateClock& m_clock;
    Raise m_raise;
    FirmwareUpdateTimeouts m_timeouts;
    int m_bootloaderState = 0;
};

} // namespace quibel::devices::tbx
