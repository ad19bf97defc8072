/*
 * Replaces the firmware of an amplifier over its serial port. The build functions lay out command,
 * state and file frames, TBXFirmwareLink sends them and reads the answers, and FirmwareUpdater
 * drives the sequence: start the bootloader, reopen the port, erase, program, verify, start the
 * application and read its revision back. Erasing, programming and verifying share one polling
 * loop, which judges the state last stored in m_bootloaderState. The pauses run through an
 * UpdateClock, so stopping the clock ends the update at its next pause. Progress and errors leave
 * through the Raise callback.
 */
#include <quibeldevices-pelko/TBXFirmware.h>

#include <quibeldevices-pelko/PelkoData.h>
#include <quibeldevices-pelko/SerialProbes.h>
#include <quibeldevices-pelko/TBXDevice.h>
#include <quibeldevices-pelko/TBXFrames.h>
#include <quibeldevices-pelko/TBXObject.h>

#include <quibeldevices-serial/SerialDeviceDiscoveryService.h>
#include <quibeldevices-serial/SerialPortClaim.h>

#include <quibelcommon-log/Log.h>

#include <QDebug>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace quibel::devices::tbx {

namespace {

constexpr int kCommandWriteTimeout = 5000;
constexpr int kPollStep = 50;
constexpr std::size_t kFileReadScratch = 1 << 20;

void putBE16(char* p, std::uint16_t v)
{
    // High byte first: 0x1234 is stored as 0x12, 0x34.
    p[0] = static_cast<char>(v >> 8);
    p[1] = static_cast<char>(v);
}

void putBE32(char* p, std::uint32_t v)
{
    // The shifts run 24, 16, 8, 0, which puts the highest byte first.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>(v >> (24 - 8 * i));
}

std::uint32_t getBE(const char* p, int width)
{
    std::uint32_t v = 0;
    // Without the cast a byte of 0x80 or more could be sign-extended where char is signed and set
    // all higher bits of v. Up to four bytes fit into the result.
    for (int i = 0; i < width; ++i)
        v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

std::uint32_t getLE32(const char* p)
{
    std::uint32_t v = 0;
    // Starts at the highest byte, which comes last in the frame: 40 01 00 00 in hexadecimal gives
    // 0x140.
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

// Writes the 12 bytes that start every frame built here. The byte orders are mixed: the address
// goes low byte first, so 1 becomes 01 00, but the length goes high byte first, so 15 becomes 00
// 00 00 0F. The length counts what follows the header and not the header itself.
void putHeader(char* out, std::uint8_t service, std::uint16_t address, std::uint8_t command, std::uint32_t length)
{
    out[0] = 0x01;
    out[1] = static_cast<char>(service);
    out[2] = static_cast<char>(address);
    out[3] = static_cast<char>(address >> 8);
    out[4] = static_cast<char>(command);
    out[5] = out[6] = out[7] = 0;
    putBE32(out + 8, length);
}

template <typename... Args>
std::string format(const char* fmt, Args... args)
{
    // Longer texts are cut to 159 characters; snprintf ends them with a zero in either case.
    char text[160];
    std::snprintf(text, sizeof text, fmt, args...);
    return text;
}

std::string nameOf(const TBXFirmwareLink::SerialPortPtr& port)
{
    return port->portName().toStdString();
}

void reportTimeout(const char* function, const TBXFirmwareLink::SerialPortPtr& port)
{
    qDebug("%s timeout", function);
    BOOST_LOG_SEV(quibel::common::log::globalDefaultLogger(), quibel::common::log::DEBUG)
        << "[quibel::devices::tbx::TBXDevice::" << function << "] " << function << " timeout " << nameOf(port);
}

// The reading loop of the link: 50 ms polls until the bytes are exactly one frame, which judge
// takes (true or false ends the read, none keeps the frame and waits on), or the time-out.
template <typename Judge>
std::optional<bool> readFrame(QSerialPort& port, int timeout, Judge judge)
{
    QElapsedTimer timer;
    timer.start();
    // Kept across the polls. A frame that judge leaves undecided stays in it, and later bytes are
    // added behind.
    std::string received;
    for (;;) {
        QElapsedTimer step;
        step.start();
        if (port.bytesAvailable() > 0 || port.waitForReadyRead(kPollStep)) {
            const QByteArray chunk = port.readAll();
            if (!chunk.isEmpty()) {
                received.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
                // The inner test asks whether there is a verdict, not whether it is true, so a
                // verdict of false also ends the read.
                if (frameComplete(received.data(), received.size()))
                    if (const std::optional<bool> verdict = judge(received))
                        return verdict;
            }
        } else if (const qint64 left = kPollStep - step.elapsed(); left > 0) {
            // A port in error fails its wait early; it must not spin the thread.
            QThread::msleep(static_cast<unsigned long>(left));
        }
        // Tested after the poll, so a frame that arrives in the last step is still judged.
        if (timer.elapsed() > timeout)
            return std::nullopt;
    }
}

bool readUpdateAnswer(const char* function, TBXFirmwareLink::SerialPortPtr port, int objectId, int* state,
                      int timeout)
{
    if (!port)
        return false;
    const auto id = static_cast<std::uint32_t>(objectId);
    const std::optional<bool> result = readFrame(*port, timeout, [&](const std::string& frame) -> std::optional<bool> {
        const FWAnswerCheck check = checkFWUpdateAnswer(frame.data(), frame.size(), id);
        // An acknowledgement carries no state, so the caller's variable changes only with a state
        // that was really read.
        if (check.verdict == FWAnswerCheck::StateRead && state)
            *state = check.state;
        if (fwAnswerAccepted(check))
            return true;
        // A rejected frame stays: later bytes cannot complete this read.
        qDebug("%s", fwAnswerReport(check, id).c_str());
        return std::nullopt;
    });
    // This judge answers true or nothing, so a false result here means that no acceptable answer
    // came in time.
    if (!result)
        reportTimeout(function, port);
    return result.value_or(false);
}

} // namespace

std::size_t buildFWUpdateCmd(char* out, std::uint16_t address, std::uint32_t objectId, std::uint32_t command)
{
    // The length of 15 is the object id (4), three 16-bit fields (6), one byte and the command
    // (4). With the header the frame takes 27 bytes, which out must have room for.
    putHeader(out, TBX_SERVICE_PARAMETER, address, 0x02, 15);
    putBE32(out + 12, objectId);
    putBE16(out + 16, 0);
    putBE16(out + 18, 1);
    putBE16(out + 20, 4);
    out[22] = 0x01;
    // The command value goes low byte first, unlike the fields before it: 0x140 is sent as 40 01
    // 00 00. checkFWUpdateAnswer reads the state back in the same order.
    for (int i = 0; i < 4; ++i)
        out[23 + i] = static_cast<char>(command >> (8 * i));
    return TBX_FW_UPDATE_CMD_SIZE;
}

std::size_t buildFWStateRequest(char* out, std::uint16_t address, std::uint32_t objectId)
{
    // Nine bytes follow the header: the object id (4), two 16-bit fields (4) and one byte, so 21
    // in all.
    putHeader(out, TBX_SERVICE_PARAMETER, address, 0x01, 9);
    putBE32(out + 12, objectId);
    putBE16(out + 16, 0);
    putBE16(out + 18, 1);
    out[20] = 0x01;
    return TBX_FW_STATE_REQUEST_SIZE;
}

std::size_t buildFWFileHeader(char* out, std::uint16_t address, std::uint32_t n)
{
    // Writes the header alone; the caller has to put exactly the n announced bytes behind it.
    putHeader(out, TBX_SERVICE_FILE_TRANSFER, address, 0x01, n);
    return TBX_FW_FILE_HEADER_SIZE;
}

std::size_t buildFWFileRead(char* out, std::uint16_t address)
{
    constexpr std::uint32_t kNameField = 300;
    putHeader(out, TBX_SERVICE_FILE_TRANSFER, address, 0x02, kNameField);
    // The whole field is zeroed first, so the 8 characters of the name are followed by zeros and
    // no leftover stack bytes go out.
    std::memset(out + TBX_FW_FILE_HEADER_SIZE, 0, kNameField);
    std::memcpy(out + TBX_FW_FILE_HEADER_SIZE, "test.bin", 8);
    return TBX_FW_FILE_READ_SIZE;
}

// Sorts a frame into one verdict and fills in the fields it got as far as reading. The order of
// the tests matters: each one makes sure of the length or the kind of frame that the next reads
// rely on, so a new field has to be read behind the size test that covers it.
FWAnswerCheck checkFWUpdateAnswer(const char* frame, std::size_t size, std::uint32_t objectId)
{
    FWAnswerCheck check;
    if (size < TBX_HEADER_SIZE) {
        check.verdict = FWAnswerCheck::TooShort;
        return check;
    }
    check.service = static_cast<std::uint8_t>(frame[1]);
    check.command = static_cast<std::uint8_t>(frame[4]);
    check.lengthField = getBE(frame + 8, 4);
    // Handled before the parameter answers because it is laid out differently: the code at offset
    // 12, low byte first, and text from offset 16. A shorter error frame is still a DeviceError,
    // just without code or text.
    if (check.service == TBX_SERVICE_ERROR) {
        check.verdict = FWAnswerCheck::DeviceError;
        if (size >= 16)
            check.errorCode = static_cast<std::int32_t>(getLE32(frame + 12));
        // The text ends at its zero or at the end of the frame, whichever comes first.
        if (size > 16)
            check.errorText.assign(frame + 16, ::strnlen(frame + 16, size - 16));
        return check;
    }
    // An answer carries the command of its request with the top bit set: 0x82 answers the 0x02 of
    // buildFWUpdateCmd, 0x81 the 0x01 of buildFWStateRequest.
    const bool acknowledgement = check.service == TBX_SERVICE_PARAMETER && check.command == 0x82;
    const bool readAnswer = check.service == TBX_SERVICE_PARAMETER && check.command == 0x81;
    if (!acknowledgement && !readAnswer) {
        check.verdict = FWAnswerCheck::UnknownServiceOrCommand;
        return check;
    }
    // 18 bytes cover the status at offset 12 and the object id at 14 to 17. A read answer also has
    // the sub index at 18 and the payload length at 22 and 23, hence 24.
    if (size < (readAnswer ? 24u : 18u)) {
        check.verdict = FWAnswerCheck::TooShort;
        return check;
    }
    check.objectId = getBE(frame + 14, 4);
    const bool statusOk = frame[12] == 0;
    // Compared before the status is judged, so an error that belongs to another object is not
    // taken for this one's.
    if (check.objectId != objectId) {
        check.verdict = FWAnswerCheck::ObjectIdDiffers;
        return check;
    }
    if (acknowledgement) {
        check.verdict = statusOk ? FWAnswerCheck::Acknowledged : FWAnswerCheck::AcknowledgementStatus;
        return check;
    }
    check.subIndex = getBE(frame + 18, 2);
    check.payloadLength = getBE(frame + 22, 2);
    // The announced payload length is checked before the real size: a wrong announcement gives
    // PayloadLength, while a correct one with fewer than 24 + 4 bytes gives TooShort.
    if (!statusOk) {
        check.verdict = FWAnswerCheck::ReadStatus;
    } else if (check.payloadLength != 4) {
        check.verdict = FWAnswerCheck::PayloadLength;
    } else if (size < 28) {
        check.verdict = FWAnswerCheck::TooShort;
    } else {
        // Bytes 40 01 00 00 are 0x140 or 320, which gives state 5; C0 FF FF FF is -64 and gives
        // -1.
        check.verdict = FWAnswerCheck::StateRead;
        // The low six bits carry nothing; the shift keeps the sign.
        check.state = static_cast<std::int32_t>(getLE32(frame + 24)) >> 6;
    }
    return check;
}

std::string fwAnswerReport(const FWAnswerCheck& check, std::uint32_t objectId)
{
    switch (check.verdict) {
    case FWAnswerCheck::Acknowledged:
    case FWAnswerCheck::StateRead:
        // An accepted answer has nothing to report, so its text is empty.
        return {};
    case FWAnswerCheck::ObjectIdDiffers:
        return format("object id different 0x%04x <-> 0x%04x", objectId, check.objectId);
    case FWAnswerCheck::AcknowledgementStatus:
        return format("error for object 0x%04x", check.objectId);
    case FWAnswerCheck::ReadStatus:
        return format("error for object 0x%04x %u", check.objectId, check.subIndex);
    case FWAnswerCheck::PayloadLength:
        return format("object 0x%05x (%d): %d <-> %d", check.objectId, static_cast<int>(check.subIndex),
                      static_cast<int>(check.lengthField), static_cast<int>(check.payloadLength));
    case FWAnswerCheck::DeviceError:
        // Joined as strings and not through format, which would cut a long device text at 159
        // characters.
        return "device error: " + std::to_string(check.errorCode) + " " + check.errorText;
    case FWAnswerCheck::UnknownServiceOrCommand:
        return format("unknown service %d or cmd %d", int(check.service), int(check.command));
    case FWAnswerCheck::TooShort:
        return "answer too short";
    }
    return {};
}

bool TBXFirmwareLink::WriteTBXFWUpdateCmd(SerialPortPtr port, std::uint16_t address, int objectId, int command, int)
{
    // The unnamed last parameter has no effect; the write is bounded by kCommandWriteTimeout.
    char frame[TBX_FW_UPDATE_CMD_SIZE];
    buildFWUpdateCmd(frame, address, static_cast<std::uint32_t>(objectId), static_cast<std::uint32_t>(command));
    return TBXDevice::WriteTBXMessage(std::move(port), address, frame, sizeof frame, kCommandWriteTimeout);
}

bool TBXFirmwareLink::RequestTBXFWUpdateState(SerialPortPtr port, std::uint16_t address, int objectId, int, int)
{
    // Sends the question only; the state arrives through one of the two answer readers below.
    char frame[TBX_FW_STATE_REQUEST_SIZE];
    buildFWStateRequest(frame, address, static_cast<std::uint32_t>(objectId));
    return TBXDevice::WriteTBXMessage(std::move(port), address, frame, sizeof frame, kCommandWriteTimeout);
}

bool TBXFirmwareLink::ReadTBXFWUpdateCmdAnswer(SerialPortPtr port, std::uint16_t, int objectId, int, int* state,
                                               int timeout)
{
    // Both answer readers share one routine and differ only in the name they log. Either takes an
    // acknowledgement or a state, which is why the updater can use this one for its state queries
    // too.
    return readUpdateAnswer("ReadTBXFWUpdateCmdAnswer", std::move(port), objectId, state, timeout);
}

bool TBXFirmwareLink::ReadTBXFWUpdateStateAnswer(SerialPortPtr port, std::uint16_t, int objectId, int, int* state,
                                                 int timeout)
{
    return readUpdateAnswer("ReadTBXFWUpdateStateAnswer", std::move(port), objectId, state, timeout);
}

bool TBXFirmwareLink::WriteFWFile(SerialPortPtr port, std::uint16_t address, std::uint32_t, std::uint32_t,
                                  const char* data, int n, int timeout)
{
    // n is tested for being positive before the cast, since a negative int would turn into a huge
    // size.
    if (!data || n <= 0 || static_cast<std::size_t>(n) > TBX_FW_MAX_IMAGE)
        return false;
    // Header and image share one buffer, so the file leaves as a single frame through a single
    // write.
    std::vector<char> frame(TBX_FW_FILE_HEADER_SIZE + static_cast<std::size_t>(n));
    buildFWFileHeader(frame.data(), address, static_cast<std::uint32_t>(n));
    std::memcpy(frame.data() + TBX_FW_FILE_HEADER_SIZE, data, static_cast<std::size_t>(n));
    // The time-out covers the whole transfer. At 19200 baud and ten bits per byte a plain serial
    // line moves 1920 bytes a second, so an image of 192000 bytes needs about 100 s.
    return TBXDevice::WriteTBXMessage(std::move(port), address, frame.data(), static_cast<int>(frame.size()),
                                      timeout);
}

bool TBXFirmwareLink::ReadFWFile(SerialPortPtr port, std::uint16_t address, std::uint32_t, std::uint32_t, int timeout)
{
    char request[TBX_FW_FILE_READ_SIZE];
    buildFWFileRead(request, address);
    TBXDevice::WriteTBXMessage(port, address, request, sizeof request, kCommandWriteTimeout);
    std::vector<char> scratch(kFileReadScratch);
    std::uint16_t answerAddress = 0;
    std::uint32_t objectId = 0;
    std::uint8_t status = 0;
    int length = static_cast<int>(scratch.size());
    return ReadTBXFWFileMessage(std::move(port), &answerAddress, &objectId, &status, scratch.data(), &length, timeout);
}

bool TBXFirmwareLink::ReadTBXFWFileMessage(SerialPortPtr port, std::uint16_t*, std::uint32_t*, std::uint8_t* status,
                                           char*, int*, int timeout)
{
    if (!port)
        return false;
    const std::optional<bool> result = readFrame(*port, timeout, [&](const std::string& frame) -> std::optional<bool> {
        const auto service = static_cast<std::uint8_t>(frame[1]);
        const auto command = static_cast<std::uint8_t>(frame[4]);
        // 0x82 is the answer to the 0x02 sent by buildFWFileRead, and its arrival is all that
        // counts as success; the content of the frame is not looked at.
        if (service == TBX_SERVICE_FILE_TRANSFER && command == 0x82) {
            if (status)
                *status = 0;
            return true;
        }
        qDebug("unknown service %d or cmd %d", int(service), int(command));
        // Any other complete frame ends the read at once as a failure, whereas readUpdateAnswer
        // would go on waiting.
        return false;
    });
    if (!result)
        reportTimeout("ReadTBXFWFileMessage", port);
    return result.value_or(false);
}

UpdateClock::~UpdateClock() = default;

std::chrono::milliseconds SteadyUpdateClock::now()
{
    // The steady clock does not jump when the system time is set, so differences between two
    // readings stay valid as durations.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

bool SteadyUpdateClock::sleep(std::chrono::milliseconds duration)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // wait_for returns the value of the predicate, so the negation gives true for a full sleep and
    // false for a stop. A stop that came earlier ends the call at once, even with a duration of 0,
    // and RunUpdateFirmware uses that to ask whether one came.
    return !m_wake.wait_for(lock, duration, [this] { return m_stopped; });
}

void SteadyUpdateClock::stop()
{
    {
        // The flag changes under the mutex; otherwise a sleeper that has just tested it but does
        // not wait yet could miss the wake-up. It stays set, so all later sleeps end at once too.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopped = true;
    }
    m_wake.notify_all();
}

void SteadyUpdateClock::reset()
{
    // Needed before an update that follows a stop, since its first sleep would otherwise return
    // false.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = false;
}

std::optional<std::string> firmwareUpdateRefusal(common::State state, bool threadRunning, bool updateMode,
                                                 const std::string& image)
{
    // An update may start only from OFFLINE, with no thread running and update mode not yet set.
    // An empty optional means that nothing speaks against it.
    if (state != common::OFFLINE || threadRunning || updateMode)
        return std::string("update not possible at this state");
    // An empty image would erase the application and write nothing in its place.
    if (image.empty())
        return std::string("firmware image empty");
    if (image.size() > TBX_FW_MAX_IMAGE)
        return std::string("firmware image too large");
    return std::nullopt;
}

std::string serialPortNameFor(SerialDeviceDiscoveryService* service, const std::string& name)
{
    // The service matches name, product id and vendor id. Without a service or a match the name is
    // taken to be a port name already.
    if (service) {
        const auto record = service->getServiceInformation({name, std::to_string(pelko::SerialProbes::PELKO_PRODUCT_ID),
                                                            std::to_string(pelko::SerialProbes::PELKO_VENDOR_ID)});
        if (record)
            return record->getPortname();
    }
    return name;
}

// The three polled phases differ only in their texts, their first wait and what a failed
// state query means.
struct FirmwareUpdater::Phase {
    // Fatal ends the phase with an error, PollOn reports the failure and asks again, EndQuietly
    // ends it as failed but raises only a progress text.
    enum QueryFailure { Fatal, PollOn, EndQuietly };
    int command;
    const char* startText;
    // The step numbers here and below become the progress value, as fifteenths.
    int startStep;
    const char* commandFailed;
    const char* pollText;
    const char* pollDebug;
    int pollStep;
    // In milliseconds, and slept before every query of the phase, not just before the first.
    int firstSleep;
    // Adds a second after each query that did not end the phase, whatever state it brought and
    // even if it failed.
    bool sleepAfterBusy;
    QueryFailure onQueryFailure;
    const char* queryFailed;
    const char* done;
    const char* error;
    const char* timeout;
    const char* busy;
};

namespace {
// Both limits are in seconds. The first bounds how long the bootloader may report busy; the second
// bounds a phase as a whole and also the reopening after the restart.
constexpr int kLimitBusy = 20;
constexpr int kLimitPhase = 30;
} // namespace

FirmwareUpdater::FirmwareUpdater(UpdateClock& clock, Raise raise, FirmwareUpdateTimeouts timeouts)
    : m_clock(clock), m_raise(std::move(raise)), m_timeouts(timeouts)
{
}

void FirmwareUpdater::raise(common::State state, const std::string& text, int k, const std::string& debug)
{
    if (!debug.empty())
        qDebug("%s", debug.c_str());
    // Step 3 is sent as 0.2 and step 14, the highest in use, as about 0.93, so listeners should
    // take the end from the state and not wait for 1.0. An empty callback is allowed.
    if (m_raise)
        m_raise(state, text, static_cast<float>(k) / 15.0f);
}

void FirmwareUpdater::step(const std::string& text, int k)
{
    raise(common::FIRMWARE_UPDATE, text, k, text);
}

bool FirmwareUpdater::fail(const std::string& text, int k)
{
    // The constant false lets callers report and leave in one return statement.
    raise(common::FIRMWARE_UPDATE_ERROR, text, k, text);
    return false;
}

bool FirmwareUpdater::stopped()
{
    // A stop raises no state here; like fail, it returns false to be passed on.
    qDebug("firmwareupdate stopped");
    return false;
}

bool FirmwareUpdater::sleep(int ms)
{
    // False means that the clock was stopped, and callers must then leave without touching the
    // port further.
    return m_clock.sleep(std::chrono::milliseconds(ms));
}

long long FirmwareUpdater::secondsSince(std::chrono::milliseconds start)
{
    // Fractions are cut off: 20.9 s count as 20, so a test for more than 20 first holds at 21 s.
    return std::chrono::duration_cast<std::chrono::seconds>(m_clock.now() - start).count();
}

bool FirmwareUpdater::command(const SerialPortPtr& port, int code, bool readAcknowledgement)
{
    const auto id = static_cast<int>(TBX_FW_UPDATE_OBJECT_ID);
    if (!TBXFirmwareLink::WriteTBXFWUpdateCmd(port, 1, id, code, m_timeouts.link))
        return false;
    // The two start commands pass false and are done once the frame is written; erase, program and
    // verify wait for the acknowledgement.
    return !readAcknowledgement
        || TBXFirmwareLink::ReadTBXFWUpdateCmdAnswer(port, 1, id, 0, &m_bootloaderState, m_timeouts.link);
}

bool FirmwareUpdater::queryState(const SerialPortPtr& port)
{
    const auto id = static_cast<int>(TBX_FW_UPDATE_OBJECT_ID);
    // The answer goes into m_bootloaderState. If none arrives the old value stays there, so
    // callers must look at the result first.
    return TBXFirmwareLink::RequestTBXFWUpdateState(port, 1, id, 0, m_timeouts.link)
        && TBXFirmwareLink::ReadTBXFWUpdateCmdAnswer(port, 1, id, 0, &m_bootloaderState, m_timeouts.link);
}

bool FirmwareUpdater::startPhase(const SerialPortPtr& port, const Phase& phase)
{
    step(phase.startText, phase.startStep);
    if (!command(port, phase.command, true))
        return fail(phase.commandFailed, phase.startStep);
    // Gives the bootloader 2 s before the next step; stopped runs only if that pause was cut
    // short.
    return sleep(2000) || stopped();
}

FirmwareUpdater::PollEnd FirmwareUpdater::poll(const SerialPortPtr& port, const Phase& phase)
{
    raise(common::FIRMWARE_UPDATE, phase.pollText, phase.pollStep, phase.pollDebug);
    // The limits count from here, so neither the pause in startPhase nor, when programming, the
    // file transfer uses them up.
    const auto noted = m_clock.now();
    for (;;) {
        if (!sleep(phase.firstSleep)) {
            stopped();
            return PollEnd::Failed;
        }
        if (!queryState(port)) {
            if (phase.onQueryFailure == Phase::Fatal) {
                fail(phase.queryFailed, phase.pollStep);
                return PollEnd::Failed;
            }
            // Reported as progress and not as an error: PollOn goes round again, and EndQuietly
            // leaves with Failed on the next test.
            step(phase.queryFailed, phase.pollStep);
            if (phase.onQueryFailure == Phase::EndQuietly)
                return PollEnd::Failed;
            // The state held now is an earlier answer's: judge nothing on it.
        } else if (m_bootloaderState == BOOTLOADER_FINISHED) {
            step(phase.done, phase.pollStep);
            return PollEnd::Done;
        } else if (m_bootloaderState == BOOTLOADER_FAILED) {
            fail(phase.error, phase.pollStep);
            return PollEnd::Failed;
        } else if (m_bootloaderState == BOOTLOADER_BUSY) {
            // Judged only on a busy answer, so a bootloader that finishes after 25 s still counts
            // as done if no query in between fell beyond the limit.
            if (secondsSince(noted) > kLimitBusy) {
                fail(phase.timeout, phase.pollStep);
                return PollEnd::Failed;
            }
            qDebug("%s", phase.busy);
        }
        // Makes a round of programming last at least 1 + 1 s and one of verifying 2 + 1 s, while
        // erasing is asked about every second.
        if (phase.sleepAfterBusy && !sleep(1000)) {
            stopped();
            return PollEnd::Failed;
        }
        // A state the bootloader does not name ends the phase at the latest here.
        if (secondsSince(noted) > kLimitPhase)
            return PollEnd::Done;
    }
}

bool FirmwareUpdater::reopen(const SerialPortPtr& port, const std::string& name, int retrySleep, int limit,
                             const char* failure, int k)
{
    // The port is tried once before the limit is looked at. With a limit of 25 and a pause of 1000
    // ms, the first failed try at 26 s or later gives up.
    const auto noted = m_clock.now();
    while (!TBXDevice::openSerialport(port, name)) {
        if (secondsSince(noted) > limit)
            return fail(failure, k);
        if (!sleep(retrySleep))
            return stopped();
    }
    return true;
}

bool FirmwareUpdater::FirmwareUpdate(SerialPortPtr port, std::string& device, std::string& version,
                                     const std::string& image)
{
    static const Phase kErase{FW_ERASE,
                              "start erasing flash",
                              4,
                              "erase cmd failed",
                              "start erasing flash",
                              "erasing",
                              5,
                              1000,
                              false,
                              Phase::Fatal,
                              "getting erase state failed",
                              "erasing done",
                              "erasing error",
                              "erasing timeout",
                              "erasing...."};
    // Uses PollOn: one query without an answer does not end the programming.
    static const Phase kProgram{FW_PROGRAM,
                                "start programming",
                                6,
                                "program cmd failed",
                                "programming",
                                "programming",
                                9,
                                1000,
                                true,
                                Phase::PollOn,
                                "getting programming state failed",
                                "programming done",
                                "programming error",
                                "programming timeout",
                                "programming ..."};
    // Uses EndQuietly: a lost query raises progress only, and the error state follows from
    // RunUpdateFirmware once FirmwareUpdate has returned false.
    static const Phase kVerify{FW_VERIFY,
                               "start verifying",
                               10,
                               "verify cmd failed",
                               "verifying",
                               "verifying",
                               11,
                               2000,
                               true,
                               Phase::EndQuietly,
                               "getting verify state failed",
                               "verifying done",
                               "verify error",
                               "verify timeout",
                               "verifying ..."};

    // The port has to be open already and carry its name, which is needed for both reopenings
    // below.
    if (!port)
        return false;
    // Outside input: checked before the amplifier is told anything.
    if (image.empty())
        return fail("firmware image empty", 0);
    if (image.size() > TBX_FW_MAX_IMAGE)
        return fail("firmware image too large", 0);
    const std::string name = port->portName().toStdString();
    // Clears what an earlier update left, so no old state is judged in this one.
    m_bootloaderState = 0;

    step("firmwareupdate started", 1);
    if (!command(port, FW_START_BOOTLOADER, false))
        return fail("starting bootloader failed", 1);

    // The amplifier restarts into its bootloader and comes back as a new port.
    step("bootloader started", 2);
    // Taken before the two pauses, so their 3 s count towards the 30 s allowed for the restart.
    const auto restarted = m_clock.now();
    if (!sleep(1000))
        return stopped();
    // Must come before the loop, because openSerialport refuses a port that is still open.
    TBXDevice::closeSerialport(port);
    if (!sleep(2000))
        return stopped();
    while (!TBXDevice::openSerialport(port, name)) {
        if (secondsSince(restarted) > kLimitPhase)
            return fail("reopening port failed", 2);
        if (!sleep(2000))
            return stopped();
    }

    step("port reopened", 3);
    // Fills the caller's strings with the bootloader's answer for now; the welcome message after
    // the final restart replaces them.
    if (!TBXDevice::ReadWelcomeMessage(port, device, version, m_timeouts.welcome))
        return fail("read welcome message failed", 3);
    qDebug() << device.c_str() << version.c_str();

    if (!startPhase(port, kErase) || poll(port, kErase) == PollEnd::Failed)
        return false;

    // Unlike the other phases, start and polling are apart here: the image has to go out after the
    // program command is acknowledged and before the state is asked for.
    if (!startPhase(port, kProgram))
        return false;
    raise(common::FIRMWARE_UPDATE, "sending firmware file", 7,
          "sending firmware file " + std::to_string(image.size()) + " bytes");
    QElapsedTimer transfer;
    transfer.start();
    if (!TBXFirmwareLink::WriteFWFile(port, 1, 0, 0, image.data(), static_cast<int>(image.size()), m_timeouts.file))
        return fail("firmware file send cmd failed", 7);
    qDebug() << "firmware file send in" << transfer.elapsed() << "ms";
    // Waits for the acknowledgement of the file, which is read as object 0. No value is wanted, so
    // the buffer may be null.
    if (!TBXDevice::ReadTBXMessage(port, 1, 0, 0, nullptr, 0, m_timeouts.file))
        return fail("firmware file send answer failed", 7);
    qDebug() << "firmware file send answer in" << transfer.elapsed() << "ms";
    step("firmware file sent, start programming", 7);
    if (!sleep(2000))
        return stopped();
    if (poll(port, kProgram) == PollEnd::Failed)
        return false;

    if (!startPhase(port, kVerify) || poll(port, kVerify) == PollEnd::Failed)
        return false;

    step("starting application", 12);
    if (!command(port, FW_START_APPLICATION, false))
        return fail("starting application cmd error", 12);
    if (!sleep(2000))
        return stopped();
    // Closed so that reopen can open it again, now for the application's restart.
    TBXDevice::closeSerialport(port);
    if (!sleep(2000))
        return stopped();
    step("port closed", 13);
    if (!reopen(port, name, 1000, 25, "port open error", 13))
        return false;

    step("port reopened", 14);
    if (!TBXDevice::ReadWelcomeMessage(port, device, version, m_timeouts.welcome))
        return fail("read welcome message failed", 14);
    // A port that opens and greets is not enough: if the greeting is still the bootloader's, the
    // new application did not start.
    if (device.find("Bootloader") != std::string::npos)
        return fail("application not started", 14);

    auto scratch = std::make_unique<pelko::PelkoData>();
    TBXObjectT<pelko::PelkoData, pelko::REVISION> revision(*scratch, 1, 1, 0, 0, 0, 0);
    revision.setSerialPort(port);
    // A last check that the application answers parameter reads; the text it returns becomes the
    // message of the finished state.
    if (revision.ReadSync() != common::OK)
        return fail("can not read firmware version", 14);
    const pelko::REVISION value = revision.fetchValue();
    raise(common::FIRMWARE_UPDATE_FINISHED, std::string(value.text, ::strnlen(value.text, sizeof value.text)), 14, {});
    return true;
}

void FirmwareUpdater::RunUpdateFirmware(SerialPortPtr& port, const std::string& portName, std::string& device,
                                        std::string& version, const std::string& image,
                                        const std::function<void()>& leaveUpdateMode)
{
    // port is a reference, so the caller shares the object created here and sees it opened and
    // closed.
    if (!port)
        port = std::make_shared<QSerialPort>();
    {
        // The port is the update's from its first open to its last close, the reopen attempts
        // while the amplifier restarts included: a discovery probe coming in between would take
        // it. A stop ends the wait for it (a sleep of nothing tells whether one came).
        const SerialPortClaim claim(portName, SerialPortClaim::kPatience,
                                    [this] { return !m_clock.sleep(std::chrono::milliseconds(0)); });
        bool opened = false;
        bool givenUp = !claim.owned();
        const auto first = m_clock.now();
        // The condition also assigns opened. Without the claim the loop is skipped and no open is
        // tried.
        while (claim.owned() && !(opened = TBXDevice::openSerialport(port, portName))) {
            // One try a second; the first one that fails 6 s or more after the start gives up.
            if (secondsSince(first) > 5) {
                givenUp = true;
                break;
            }
            // A stop here leaves givenUp false, so no error is raised and only the OFFLINE at the
            // end follows.
            if (!sleep(1000)) {
                stopped();
                break;
            }
        }
        if (givenUp)
            raise(common::FIRMWARE_UPDATE_ERROR, "could not open serial port, aborted", 0,
                  "could not open serial port, aborted");
        if (opened) {
            // Kept local: this first greeting only shows that a device answers, and the caller's
            // strings stay as they are until FirmwareUpdate reads its own.
            std::string welcomeDevice;
            std::string welcomeVersion;
            // A failed update usually raised its own text already; this adds the closing error
            // state for every way FirmwareUpdate can return false.
            if (!TBXDevice::ReadWelcomeMessage(port, welcomeDevice, welcomeVersion, m_timeouts.welcome))
                raise(common::FIRMWARE_UPDATE_ERROR, "firmwareupdate aborted", 0, "firmwareupdate aborted");
            else if (!FirmwareUpdate(port, device, version, image))
                raise(common::FIRMWARE_UPDATE_ERROR, "firmwareupdate failed", 0, "firmwareupdate failed");
            // Runs after success and failure alike and still inside the claim, so the next owner
            // does not meet an open port.
            TBXDevice::closeSerialport(port);
        }
    }
    // Comes after the block, so the claim is gone before update mode ends and OFFLINE is raised; a
    // listener that reconnects at that moment does not have to wait for this update.
    if (leaveUpdateMode)
        leaveUpdateMode();
    // Raised last on every path, success included, so the finished or error state is not the final
    // one a listener sees.
    raise(common::OFFLINE, "", 0, {});
}

} // namespace quibel::devices::tbx
