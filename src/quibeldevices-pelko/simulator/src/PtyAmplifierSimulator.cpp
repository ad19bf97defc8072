/*
 * Plays an amplifier on the master side of a pseudo-terminal. One thread runs loop(), which reads
 * and writes the master: it serves link requests, sends the welcome when a host clears its
 * buffers, cuts the input into frames and gives each to handleFrame, whose answer leaves through
 * send. Other threads change state under m_mutex and reach the loop through the eventfd and
 * m_changed. Methods ending in Locked expect m_mutex to be held. Values inside the audible preset
 * or the device setting are looked up in that record's bytes by ParameterMap, through the driver's
 * own objects.
 */
#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>

#include <quibeldevices-pelko/FactoryPresetTable.h>
#include <quibeldevices-pelko/PelkoData.h>
#include <quibeldevices-pelko/PelkoDriver.h>
#include <quibeldevices-pelko/TBXObject.h>

#include <quibeldevices-common/PresetFingerprint.h>

#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace quibel::devices::tbx::sim {

namespace {

using Bytes = PtyAmplifierSimulator::Bytes;
using Key = std::pair<std::uint32_t, std::uint32_t>;

// The length field at byte 8 counts what follows these 12 bytes. A write has 11 more fixed bytes
// before its payload, which gives the 23 in kMaxLength: 23 + 65535 - 12 = 65546.
constexpr std::size_t kHeader = 12;
// The largest frame a host may send: a parameter write with a 65535-byte payload.
constexpr std::uint32_t kMaxLength = 23 + 0xFFFF - kHeader;
// A file frame carries a whole firmware image.
constexpr std::uint32_t kMaxFileLength = 1u << 20;

// Travels in byte 12 of an answer; with anything but kOk, handleFrame sends the answer without
// payload.
enum Status : std::uint8_t { kOk = 0, kUnknownParameter = 1, kWrongSize = 2, kReadOnly = 3, kFailure = 5 };

// The reason is taken from errno, so a helper that reports failure has to leave it set; openMaster
// and makeLink save it across their own clean-up for this.
[[noreturn]] void fail(const std::string& what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// The casts come before the shifts because a promoted byte of 0x80 or more, shifted by 24, does
// not fit a signed int.
std::uint32_t be32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

std::uint16_t be16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// Appends the low width bytes of v, highest first, and drops what lies above them: 0x0102 with
// width 2 gives 01 02.
void putBE(Bytes& out, std::uint32_t v, int width)
{
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The amplifier's parameters as the driver's serial object map lists them: each with its
// payload size and, for a value that lives inside a record the amplifier keeps (the audible
// preset, object 7, or the device setting, object 6), the driver's binding into that record.
// One map serves every simulator; its objects are used only under its lock.
class ParameterMap {
public:
    static ParameterMap& instance()
    {
        // Never destroyed: simulators may outlive the statics of a test program.
        static auto* map = new ParameterMap;
        // The first call builds a whole driver model; the language makes that initialisation
        // happen once even when several simulators start together.
        return *map;
    }

    // Needs no lock, like recordOf: both maps are filled in the constructor and not changed
    // afterwards. Only read and write take one, because they use the shared mirror.
    std::optional<std::size_t> payloadSize(const Key& key) const
    {
        const auto it = m_sizes.find(key);
        return it == m_sizes.end() ? std::nullopt : std::optional<std::size_t>(it->second);
    }

    // The record a parameter is part of.
    std::optional<Key> recordOf(const Key& key) const
    {
        const auto it = m_parts.find(key);
        return it == m_parts.end() ? std::nullopt : std::optional<Key>(it->second.record);
    }

    // The parameter's payload as the record's bytes hold it.
    Bytes read(const Key& key, const Bytes& record)
    {
        // Held from load until the payload is copied out, since simulators share one mirror and
        // another's record would otherwise replace this one halfway.
        std::lock_guard<std::mutex> lock(m_mutex);
        // Throws std::out_of_range for a key that is no part of a record, so callers ask recordOf
        // first.
        const Part& part = m_parts.at(key);
        load(part, record);
        const std::string payload = part.object->payloadFromRecord();
        return Bytes(payload.begin(), payload.end());
    }

    // The record's bytes with the payload written into its part; none for a payload of another size.
    std::optional<Bytes> write(const Key& key, const Bytes& payload, const Bytes& record)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Part& part = m_parts.at(key);
        // The whole record is loaded before the part is written, so the bytes around the part come
        // back unchanged.
        load(part, record);
        if (!part.object->payloadIntoRecord(std::string(payload.begin(), payload.end())))
            return std::nullopt;
        // The result has the record's full size even when the record passed in was shorter; load
        // filled the rest with zeros.
        Bytes out(part.size);
        std::memcpy(out.data(), part.bytes, part.size);
        return out;
    }

private:
    // A serial driver that never goes online: only its object map and its mirror are used.
    struct Model : pelko::PelkoDriver {
        Model() : PelkoDriver(boost::uuids::uuid{}, pelko::PROTOCOL_TBX, 0) {}
        pelko::PelkoData& mirror() { return data; }
    };

    // bytes points into the model's mirror and object at one of the model's objects, so a Part is
    // valid only as long as m_model.
    struct Part {
        Key record;
        void* bytes;
        std::size_t size;
        tbx::TBXObject* object;
    };

    ParameterMap()
    {
        // Builds both tables from the driver's objects. Objects that are not TBX objects, or whose
        // address is 0, get no entry, so a read of them counts as unknown unless a test stores
        // such a parameter.
        pelko::PelkoData& mirror = m_model.mirror();
        const std::pair<const void*, Part> records[] = {
            {&mirror.audiblePreset, {{7, 0}, &mirror.audiblePreset, sizeof(mirror.audiblePreset), nullptr}},
            {&mirror.deviceSetting, {{6, 0}, &mirror.deviceSetting, sizeof(mirror.deviceSetting), nullptr}},
        };
        for (const auto& object : m_model.objects) {
            auto* parameter = dynamic_cast<tbx::TBXObject*>(object.get());
            if (!parameter || parameter->address() == 0)
                continue;
            const Key key{parameter->tbxObjectId(), parameter->subIndex()};
            // emplace keeps the first entry, so when two objects share an object id and sub index
            // the earlier one sets the size.
            m_sizes.emplace(key, parameter->payloadSize());
            for (const auto& [root, part] : records) {
                // The mirror starts with the audible preset: the size tells them apart.
                if (parameter->record() == std::make_pair(root, part.size) && key != part.record) {
                    // The record's own key was excluded above: were 7/0 listed as a part of 7/0,
                    // parameterLocked would call itself for the same key without end.
                    Part mapped = part;
                    mapped.object = parameter;
                    m_parts.emplace(key, mapped);
                }
            }
        }
    }

    static void load(const Part& part, const Bytes& record)
    {
        // Cleared first, so a record shorter than the part does not show bytes left from the
        // previous load; a longer one is cut to the part's size.
        std::memset(part.bytes, 0, part.size);
        std::memcpy(part.bytes, record.data(), std::min(part.size, record.size()));
    }

    // Guards the mirror inside m_model. It is taken while a simulator's m_mutex is held, and
    // nothing in this class calls back into a simulator, so the order of the two locks stays the
    // same.
    std::mutex m_mutex;
    Model m_model;
    std::map<Key, std::size_t> m_sizes;
    std::map<Key, Part> m_parts;
};

// The preset whose fingerprint a parameter reports, if it is a fingerprint.
std::optional<Key> fingerprintSource(std::uint32_t objectId, std::uint32_t subIndex)
{
    // The sub index carries over: 33/4 reports the preset stored at 14/4, while 15 stands for the
    // audible preset whatever its sub index.
    switch (objectId) {
    case 15:
        return Key{7, 0};
    case 32:
        return Key{13, subIndex};
    case 33:
        return Key{14, subIndex};
    default:
        return std::nullopt;
    }
}

Bytes textRecord(const std::string& text, std::size_t size)
{
    // At most size - 1 characters are copied, so the last byte stays zero and the text is
    // terminated; with the 64 used here, text past 63 characters is cut. size must be at least 1.
    Bytes bytes(size, 0);
    std::memcpy(bytes.data(), text.data(), std::min(text.size(), size - 1));
    return bytes;
}

Bytes answerFrame(std::uint8_t service, std::uint16_t address, std::uint8_t command, std::uint8_t status,
                  std::uint32_t objectId, std::uint16_t subIndex, const Bytes& payload)
{
    // The address goes out low byte first, unlike the big-endian numbers after it, and so matches
    // how handleFrame reads it from the request.
    Bytes out{0x01, service, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8), command, 0, 0, 0};
    // kHeader serves here as the count of fixed bytes after the header, which is also 12: status,
    // a zero, object id (4), sub index (2), two zeros and payload size (2). A 4-byte payload gives
    // length 16 and a frame of 28 bytes.
    putBE(out, static_cast<std::uint32_t>(kHeader + payload.size()), 4);
    out.push_back(status);
    out.push_back(0);
    putBE(out, objectId, 4);
    putBE(out, subIndex, 2);
    putBE(out, 0, 2);
    putBE(out, static_cast<std::uint32_t>(payload.size()), 2);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes errorFrame(std::uint16_t address, std::uint8_t command, const std::string& text)
{
    // Service 0xFF sets it apart from an ordinary answer, and the command still comes back with
    // its top bit set, so command 1 becomes 0x81.
    Bytes out{0x01, 0xFF, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address >> 8),
              static_cast<std::uint8_t>(0x80 | command), 0, 0, 0};
    // Four bytes of code, the text and its terminator: a text of 19 characters gives length 24.
    putBE(out, static_cast<std::uint32_t>(4 + text.size() + 1), 4);
    // The error code in the host's byte order, then the text with its terminator.
    const std::uint32_t code = 1;
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(code >> (8 * i)));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    return out;
}

// The link to the slave. A link left by a simulator that died without removing it is replaced:
// its pseudo-terminal went with it, or is the one just opened here under the freed name.
// Anything else in the way is kept, and refused.
bool makeLink(const std::string& slave, const std::string& link)
{
    // symlink fails when the name exists, so the usual case needs no check beforehand that another
    // process could overtake.
    if (::symlink(slave.c_str(), link.c_str()) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat entry {};
    struct stat target {};
    char named[256] = {};
    // lstat looks at the entry itself; stat would follow the link, and a plain file or device in
    // the way could not be told from a link to one.
    const bool isLink = ::lstat(link.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode);
    const ssize_t length = isLink ? ::readlink(link.c_str(), named, sizeof named - 1) : -1;
    // Dead means that the target is gone, or that the link already names the slave just opened,
    // whose number the system has reused. When stat fails for a reason other than ENOENT, the
    // first test does not hold.
    const bool dead = isLink
        && ((::stat(link.c_str(), &target) != 0 && errno == ENOENT)
            || (length > 0 && std::string(named, static_cast<std::size_t>(length)) == slave));
    if (!dead) {
        // The stat and readlink calls may have changed errno, so the reason for refusing is set
        // again for fail().
        errno = EEXIST;
        return false;
    }
    // Made beside it and renamed over it, so the path never names nothing or the wrong thing.
    const std::string fresh = link + ".new-" + std::to_string(::getpid());
    ::unlink(fresh.c_str());
    if (::symlink(slave.c_str(), fresh.c_str()) != 0)
        return false;
    // rename replaces the old link in one step, so a host opening the path finds either the old
    // link or the new one.
    if (::rename(fresh.c_str(), link.c_str()) != 0) {
        const int saved = errno;
        ::unlink(fresh.c_str());
        errno = saved;
        return false;
    }
    return true;
}

void setRaw(const std::string& slave)
{
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of this process. Raw mode
    // matters because frames are binary: echo or newline translation would alter them. If the
    // slave cannot be opened it is left as it is, with no error reported.
    const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    ::close(fd);
}

// A new master, unlocked; -1 with errno set.
int openMaster()
{
    // The slave can be opened only after grantpt and unlockpt, so both are done before any caller
    // sees the descriptor.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0)
        return -1;
    if (::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        // close may overwrite errno, and the caller reports the reason of the first failure.
        const int saved = errno;
        ::close(master);
        errno = saved;
        return -1;
    }
    return master;
}

// Names the slave and readies the master for the loop; false with errno set.
bool preparePty(int master, std::string& slave)
{
    char name[128];
    // The _r form writes into the local buffer, so simulators working on different threads do not
    // share a static one.
    if (::ptsname_r(master, name, sizeof name) != 0)
        return false;
    slave = name;
    // Packet mode: the host's buffer clear arrives as a control packet, the cue for the welcome.
    int on = 1;
    const int flags = ::fcntl(master, F_GETFL);
    // In packet mode each successful read starts with a type byte, which loop() strips.
    // Non-blocking mode lets loop() probe a master that no host has open, and lets the drain below
    // end when nothing is left.
    if (::ioctl(master, TIOCPKT, &on) != 0 || flags < 0 || ::fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0)
        return false;
    setRaw(slave);
    // Whatever the set-up itself left in packet mode is no message of a host.
    std::uint8_t drain[256];
    // Ends at the first read that brings nothing or fails. Without it, control packets from the
    // set-up could pass for a host's buffer clear and cause an unasked welcome.
    while (::read(master, drain, sizeof drain) > 0) {
    }
    return true;
}

// Where a channel fault shows in the channel's 36-byte meter block: bits of the status word
// (bytes 16 and 17), one of the four limiter status bytes (12 to 15), the impedance (28).
struct FaultMark {
    // These bits are added to the word already in the block; 0 adds none. statusByte is -1 when no
    // limiter byte is set, and an absent impedance leaves the block's value alone.
    std::uint16_t statusWord;
    int statusByte;
    std::optional<float> impedance;
};

FaultMark faultMark(PtyAmplifierSimulator::ChannelFault fault)
{
    using F = PtyAmplifierSimulator::ChannelFault;
    switch (fault) {
    case F::Clip:
        return {0x0001, -1, std::nullopt};
    case F::PeakLimit:
        return {0, 0, std::nullopt};
    case F::SpeakerLimit:
        return {0, 1, std::nullopt};
    case F::PowerLimit:
        return {0, 2, std::nullopt};
    case F::VoltageLimit:
        return {0, 3, std::nullopt};
    case F::AmplifierLimit:
        return {0x0020, -1, std::nullopt};
    // Bit 6 says the impedance was measured.
    case F::OpenLoad:
        // 0x00C0 is bit 7 for the open load plus bit 6; the short load below uses bit 8 plus bit
        // 6.
        return {0x00C0, -1, 10000.0f};
    case F::ShortLoad:
        return {0x0140, -1, 0.1f};
    }
    // Reached only by a value outside the enumeration, which then marks nothing.
    return {0, -1, std::nullopt};
}

// markFaults walks this list, so a new ChannelFault must be added here too; otherwise its bit is
// remembered but never reaches the meter block.
constexpr PtyAmplifierSimulator::ChannelFault kChannelFaults[] = {
    PtyAmplifierSimulator::ChannelFault::Clip,         PtyAmplifierSimulator::ChannelFault::PeakLimit,
    PtyAmplifierSimulator::ChannelFault::SpeakerLimit, PtyAmplifierSimulator::ChannelFault::PowerLimit,
    PtyAmplifierSimulator::ChannelFault::VoltageLimit, PtyAmplifierSimulator::ChannelFault::AmplifierLimit,
    PtyAmplifierSimulator::ChannelFault::OpenLoad,     PtyAmplifierSimulator::ChannelFault::ShortLoad,
};

std::uint32_t faultBit(PtyAmplifierSimulator::ChannelFault fault)
{
    // The bit number is the enumerator's position: Clip gives 0x01, OpenLoad 0x40 and ShortLoad
    // 0x80. Reordering the enumeration is harmless as long as the bits are made here and in
    // kLoadFaults.
    return 1u << static_cast<unsigned int>(fault);
}

// The wiring's faults outlast a restart of the amplifier.
constexpr std::uint32_t kLoadFaults = 1u << static_cast<unsigned int>(PtyAmplifierSimulator::ChannelFault::OpenLoad)
                                      | 1u << static_cast<unsigned int>(PtyAmplifierSimulator::ChannelFault::ShortLoad);

void markFaults(Bytes& meter, const std::uint32_t (&faults)[2])
{
    static constexpr std::size_t kBlock = sizeof(pelko::SUPERMETER::CHANNEL);
    // Stops at the first block that does not fit completely, so a short meter stored by a test is
    // not written past its end.
    for (std::size_t c = 0; c < 2 && meter.size() >= kBlock * (c + 1); ++c) {
        std::uint8_t* block = meter.data() + kBlock * c;
        for (const auto fault : kChannelFaults) {
            if (!(faults[c] & faultBit(fault)))
                continue;
            const FaultMark mark = faultMark(fault);
            std::uint16_t word = 0;
            // Copied out and back because a byte vector promises no alignment for a 16-bit value.
            // Adding bits keeps what a stored meter already reports, and several faults add up:
            // open and short load together give 0x01C0, with the impedance of the short load,
            // which comes later in the list.
            std::memcpy(&word, block + offsetof(pelko::SUPERMETER::CHANNEL, statusWord), sizeof word);
            word = static_cast<std::uint16_t>(word | mark.statusWord);
            std::memcpy(block + offsetof(pelko::SUPERMETER::CHANNEL, statusWord), &word, sizeof word);
            if (mark.statusByte >= 0)
                block[offsetof(pelko::SUPERMETER::CHANNEL, status) + static_cast<std::size_t>(mark.statusByte)] = 1;
            if (mark.impedance)
                std::memcpy(block + offsetof(pelko::SUPERMETER::CHANNEL, impedance), &*mark.impedance, sizeof(float));
        }
    }
}

} // namespace

std::unique_ptr<PtyAmplifierSimulator> PtyAmplifierSimulator::atLink(const std::string& linkPath,
                                                                     AmplifierIdentity identity)
{
    const int master = openMaster();
    if (master < 0)
        fail("opening a pseudo-terminal");
    // The constructor is private, which rules out make_unique. It closes the master itself if the
    // set-up in its body fails, so nothing is closed here.
    return std::unique_ptr<PtyAmplifierSimulator>(
        new PtyAmplifierSimulator(master, true, linkPath, std::move(identity)));
}

std::unique_ptr<PtyAmplifierSimulator> PtyAmplifierSimulator::onMaster(int masterFd, AmplifierIdentity identity)
{
    // The empty link path also marks a simulator whose link cannot be dropped: requestUnplug and
    // plugIn return false for it.
    return std::unique_ptr<PtyAmplifierSimulator>(new PtyAmplifierSimulator(masterFd, false, {}, std::move(identity)));
}

PtyAmplifierSimulator::PtyAmplifierSimulator(int masterFd, bool ownsMaster, std::string linkPath,
                                             AmplifierIdentity identity)
    : m_master(masterFd), m_ownsMaster(ownsMaster), m_linkPath(std::move(linkPath)), m_identity(std::move(identity))
{
    // A destructor does not run for an object whose constructor throws, so the descriptors are
    // closed by hand. A master the caller owns stays open.
    const auto cleanUp = [this] {
        if (m_wake >= 0)
            ::close(m_wake);
        if (m_ownsMaster)
            ::close(m_master);
    };
    // Non-blocking, so draining a wake that is no longer pending returns at once instead of
    // stopping the loop.
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0 || !preparePty(m_master, m_slavePath)) {
        cleanUp();
        fail("preparing the pseudo-terminal");
    }
    if (!m_linkPath.empty() && !makeLink(m_slavePath, m_linkPath)) {
        cleanUp();
        fail("symlink " + m_linkPath);
    }
    // No lock is needed for these writes, as the thread does not exist yet.
    m_store[{28, 0}] = textRecord(m_identity.serial, 64);
    m_store[{1, 0}] = textRecord(m_identity.version, 64);
    m_welcome = welcomeText(Welcome::Standard, m_identity);
    // Started last: loop() uses the descriptors, the store and the welcome from its first pass.
    m_thread = std::thread([this] { loop(); });
}

PtyAmplifierSimulator::~PtyAmplifierSimulator()
{
    {
        // The flag is set under the lock so that a thread about to wait on m_changed cannot check
        // it, miss the change and then sleep through the notification.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_changed.notify_all();
    }
    // The notification reaches waits on m_changed; the eventfd is what ends a poll, which may have
    // no time-out.
    wakeLoop();
    m_thread.join();
    // An unplugged link is gone already, and its path may be another's by now.
    if (!m_linkPath.empty() && !m_unplugged)
        ::unlink(m_linkPath.c_str());
    ::close(m_wake);
    // The master is -1 while the link is away, because serveLinkRequests has closed it already.
    if (m_ownsMaster && m_master >= 0)
        ::close(m_master);
}

std::string PtyAmplifierSimulator::slavePath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_slavePath;
}

void PtyAmplifierSimulator::wakeLoop() const
{
    const std::uint64_t one = 1;
    // The eventfd stays readable until drained, so a wake sent while the loop is busy is not lost.
    // The result may be ignored: a write refused because the counter is full leaves it readable
    // too.
    [[maybe_unused]] const auto written = ::write(m_wake, &one, sizeof one);
}

std::string PtyAmplifierSimulator::welcomeText(Welcome kind, const AmplifierIdentity& identity)
{
    // The blank line at the end closes the message. JunkFirst has one of its own before the
    // standard text, so a host that stops at the first blank line sees only noise.
    const auto standard = [](const std::string& device, const std::string& version) {
        return "Device: " + device + "\nDevice-Version: " + version +
               "\nProtocol-Version: 1.0\nServices: 3,6\nMaximum frame size: 8192\n"
               "Maximum object queries per frame: 1\n\n";
    };
    switch (kind) {
    case Welcome::Standard:
        return standard(identity.device, identity.version);
    case Welcome::DeviceOnly:
        return "Device: " + identity.device + "\n\n";
    case Welcome::JunkFirst:
        return "\x7f\x03 boot 42\n\n" + standard(identity.device, identity.version);
    case Welcome::CommandPrompt:
        return "Enter command> \n" + standard(identity.device, identity.version);
    case Welcome::LongLines:
        return standard(std::string(200, 'D'), std::string(200, 'V'));
    case Welcome::Endless:
        return std::string(8192, 'x');
    case Welcome::None:
        // The empty text makes the loop send nothing, but the buffer clear still counts as a
        // welcome.
        return {};
    }
    return {};
}

void PtyAmplifierSimulator::setWelcome(Welcome kind)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Takes effect at the host's next buffer clear; nothing is sent now. Leaving the bootloader
    // with command 5 replaces the text set here.
    m_welcome = welcomeText(kind, m_identity);
}

void PtyAmplifierSimulator::setWelcomeText(std::string text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_welcome = std::move(text);
}

std::optional<std::size_t> PtyAmplifierSimulator::payloadSize(std::uint32_t objectId, std::uint32_t subIndex)
{
    return ParameterMap::instance().payloadSize({objectId, subIndex});
}

bool PtyAmplifierSimulator::setParameter(std::uint32_t objectId, std::uint32_t subIndex, Bytes bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return storeLocked({objectId, subIndex}, std::move(bytes));
}

bool PtyAmplifierSimulator::storeLocked(const std::pair<std::uint32_t, std::uint32_t>& key, Bytes bytes)
{
    auto& map = ParameterMap::instance();
    const auto record = map.recordOf(key);
    // A parameter that is no part of a record is stored with any size; handleFrame checks the size
    // of a host's write before it comes here.
    if (!record) {
        m_store[key] = std::move(bytes);
        return true;
    }
    // The edit starts from the record as it reads now, zeros when it was never set, so setting one
    // value in a fresh simulator creates the whole record around it.
    auto edited = map.write(key, bytes, *parameterLocked(record->first, record->second));
    if (!edited)
        return false;
    m_store[*record] = std::move(*edited);
    return true;
}

std::optional<Bytes> PtyAmplifierSimulator::parameter(std::uint32_t objectId, std::uint32_t subIndex) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return parameterLocked(objectId, subIndex);
}

std::optional<Bytes> PtyAmplifierSimulator::parameterLocked(std::uint32_t objectId, std::uint32_t subIndex) const
{
    // Fingerprints come first, so bytes stored under such a key are not what a read returns. The
    // size check limits this to sub indexes in the driver's map; others go on to the cases below.
    if (const auto source = fingerprintSource(objectId, subIndex); source && payloadSize(objectId, subIndex)) {
        const auto preset = parameterLocked(source->first, source->second);
        Bytes words(preset ? preset->size() : 0);
        if (preset)
            std::memcpy(words.data(), preset->data(), preset->size());
        // The sum is given whole, aligned 32-bit words: 10 bytes take (10 + 3) / 4 = 3 words, the
        // last filled up with zeros. The byte count passed along stays exact.
        std::vector<std::uint32_t> aligned((words.size() + 3) / 4);
        if (!words.empty())
            std::memcpy(aligned.data(), words.data(), words.size());
        const std::uint32_t sum =
            common::legacy_dsp::preset_calc_fingerprint(aligned.data(), static_cast<std::uint64_t>(words.size()));
        Bytes out(4);
        std::memcpy(out.data(), &sum, 4);
        return out;
    }
    auto& map = ParameterMap::instance();
    // Asked before the store, so the record is the one place the value lives. The nested call ends
    // after one step because a record is not listed as part of itself.
    if (const auto record = map.recordOf({objectId, subIndex}))
        return map.read({objectId, subIndex}, *parameterLocked(record->first, record->second));
    const auto stored = m_store.find({objectId, subIndex});
    if (objectId == kMeterObjectId && subIndex == 0) {
        // A copy, so fault marks are laid over each read and disappear when the fault is cleared.
        // A stored meter takes the place of the generated one, and the test level then has no
        // effect on it.
        Bytes meter = stored != m_store.end() ? stored->second : meterLocked();
        markFaults(meter, m_channelFaults);
        return meter;
    }
    if (stored != m_store.end())
        return stored->second;
    // Known but never set reads as zeros of the right size. This also lets a host's first write
    // pass the size check in handleFrame.
    if (const auto size = payloadSize(objectId, subIndex))
        return Bytes(*size, 0);
    return std::nullopt;
}

// Two 36-byte channel blocks: input, output, input peak-hold and output peak-hold levels at bytes
// 8 to 11 (signed dB, -128 for no signal); status bytes and impedance stay zero.
Bytes PtyAmplifierSimulator::meterLocked() const
{
    static constexpr std::size_t kBlock = 36;
    static constexpr int kSilent = -128;
    Bytes block(2 * kBlock, 0);
    for (std::uint32_t c = 0; c < 2; ++c) {
        int input = kSilent;
        int output = kSilent;
        if (m_testLevel) {
            input = *m_testLevel;
            // The second channel's parameters lie 0x1000 above the first's: mute at 0x3008F and
            // 0x3108F, level at 0x30090 and 0x31090.
            const auto mute = parameterLocked(0x3008F + 0x1000 * c, 0);
            const auto gain = parameterLocked(0x30090 + 0x1000 * c, 0);
            float level = 0.0f;
            // A level that is unknown or not four bytes long counts as 0 dB, so the output then
            // equals the input.
            if (gain && gain->size() == sizeof level)
                std::memcpy(&level, gain->data(), sizeof level);
            // Bit 0 of the first byte mutes, which leaves the output at -128. Otherwise the level
            // is rounded to whole dB, halves away from zero: a test level of -20 with -3.5 dB
            // gives -20 + -4 = -24.
            if (!(mute && !mute->empty() && ((*mute)[0] & 1)))
                output = input + static_cast<int>(std::lround(level));
        }
        // Clamped before the cast, since a sum outside -128 to 127 would wrap into a quite
        // different level; -24 is sent as 232.
        const auto levelByte = [](int db) { return static_cast<std::uint8_t>(std::clamp(db, kSilent, 127)); };
        std::uint8_t* at = block.data() + kBlock * c + 8;
        at[0] = levelByte(input);
        at[1] = levelByte(output);
        at[2] = levelByte(input);
        at[3] = levelByte(output);
    }
    return block;
}

void PtyAmplifierSimulator::setTestLevel(std::optional<int> dbfs)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Nothing is stored: meterLocked works the levels out at each read, so later changes of mute
    // or level show by themselves.
    m_testLevel = dbfs;
}

void PtyAmplifierSimulator::setFault(Fault fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fault = fault;
}

void PtyAmplifierSimulator::setPieceSize(std::size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pieceSize = bytes;
}

std::vector<Bytes> PtyAmplifierSimulator::receivedFrames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

std::size_t PtyAmplifierSimulator::welcomesSent() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_welcomes;
}

std::size_t PtyAmplifierSimulator::hostCloses() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hostCloses;
}

void PtyAmplifierSimulator::clearLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Clears only the counts and lists. The parameters and the last firmware image stay, and the
    // waitFor methods count from zero again.
    m_frames.clear();
    m_welcomes = 0;
    m_hostCloses = 0;
    m_fileFrames = 0;
    m_firmwareCommands.clear();
}

template <typename Pred>
bool PtyAmplifierSimulator::waitUntil(std::chrono::milliseconds timeout, Pred pred) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate runs with m_mutex held and is tried once more at the time-out. Code that makes
    // one of these conditions true has to notify m_changed, or the waiter sees it only when its
    // time is up.
    return m_changed.wait_for(lock, timeout, pred);
}

bool PtyAmplifierSimulator::waitForFrames(std::size_t count, std::chrono::milliseconds timeout) const
{
    return waitUntil(timeout, [&] { return m_frames.size() >= count; });
}

bool PtyAmplifierSimulator::waitForWelcomes(std::size_t count, std::chrono::milliseconds timeout) const
{
    return waitUntil(timeout, [&] { return m_welcomes >= count; });
}

bool PtyAmplifierSimulator::waitForHostCloses(std::size_t count, std::chrono::milliseconds timeout) const
{
    return waitUntil(timeout, [&] { return m_hostCloses >= count; });
}

void PtyAmplifierSimulator::holdNextAnswer(std::uint32_t objectId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // One object id at a time: a second call replaces the first. handleFrame consumes it at the
    // first matching read.
    m_holdNext = objectId;
}

bool PtyAmplifierSimulator::waitForHeldAnswer(std::chrono::milliseconds timeout) const
{
    return waitUntil(timeout, [&] { return m_holding; });
}

void PtyAmplifierSimulator::releaseAnswer()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Both are cleared, so a read that arrives after the release is answered normally.
    m_holdNext.reset();
    m_holding = false;
    m_changed.notify_all();
}

void PtyAmplifierSimulator::loop()
{
    Bytes input;
    // Until the host opens its end, and after it closed it, the master reports a hang-up at once:
    // then it is only probed every few milliseconds.
    bool hungUp = true;
    // One byte for the packet type and up to 4096 of data.
    std::uint8_t packet[4096 + 1];
    // Reading resets the eventfd's counter; without that the next poll would return at once, again
    // and again.
    const auto drainWake = [this] {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto n = ::read(m_wake, &count, sizeof count);
    };
    while (!m_stop) {
        serveLinkRequests(hungUp, input);
        // Unplugged, it waits for the time to come back (-1: until asked).
        std::optional<int> unpluggedWait;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_unplugged) {
                unpluggedWait = -1;
                if (m_backAt) {
                    // Rounded up, because a remainder of 0.4 ms cut to 0 would make the loop spin
                    // until the time is reached. The upper limit splits a long absence into waits
                    // of at most a minute.
                    const auto left =
                        std::chrono::ceil<std::chrono::milliseconds>(*m_backAt - std::chrono::steady_clock::now());
                    unpluggedWait = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60000));
                }
            }
        }
        if (unpluggedWait) {
            if (*unpluggedWait != 0) {
                pollfd wake{m_wake, POLLIN, 0};
                ::poll(&wake, 1, *unpluggedWait);
                drainWake();
            }
            // There is no master to read while the link is away; the next pass starts with
            // serveLinkRequests, which brings it back when its time has come.
            continue;
        }
        // Built afresh on each pass, since serveLinkRequests may have put another descriptor in
        // m_master. Only this thread changes m_master while it runs, so it is read here without
        // the lock.
        pollfd fds[2] = {{m_wake, POLLIN, 0}, {m_master, POLLIN, 0}};
        // With no host, poll on the master would report the hang-up at once each time, so only the
        // eventfd is watched, for 5 ms, and the read below does the probing. With a host it waits
        // without limit.
        const int ready = ::poll(fds, hungUp ? 1 : 2, hungUp ? 5 : -1);
        if (ready < 0 && errno != EINTR)
            return;
        if (m_stop)
            return;
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            // A wake is served before input, so a requested drop is not held up by a host that
            // keeps sending.
            drainWake();
            continue;
        }
        const ssize_t n = ::read(m_master, packet, sizeof packet);
        if (n < 0) {
            // EIO means that no process has the slave open. The close is counted only on the
            // change from open to hung up, not on each probe, and half a frame from the departed
            // host is discarded.
            if (errno == EIO) {
                if (!hungUp) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    ++m_hostCloses;
                    m_changed.notify_all();
                }
                hungUp = true;
                input.clear();
            } else if (errno == EAGAIN) {
                // Open but silent: the host's end exists, so the loop may now wait in poll instead
                // of probing.
                hungUp = false;
            }
            continue;
        }
        hungUp = false;
        if (n == 0)
            continue;
        if (packet[0] != TIOCPKT_DATA) {
            // The host cleared its buffers: it has just opened the port.
            if (packet[0] & (TIOCPKT_FLUSHREAD | TIOCPKT_FLUSHWRITE)) {
                // Bytes from before the clear belong to the previous exchange and would spoil the
                // first frame of the new one.
                input.clear();
                std::string welcome;
                {
                    // The text is copied under the lock and sent after it is released, because
                    // send takes the same lock. In bootloader mode the text chosen with setWelcome
                    // is ignored.
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (m_bootloader)
                        welcome = "Device: " + m_identity.bootloaderDevice + "\nDevice-Version: "
                            + m_identity.bootloaderVersion + "\n\n";
                    else if (m_welcome)
                        welcome = *m_welcome;
                    // Counted before the text is sent, also when there is none, so waitForWelcomes
                    // can return while the text is still on its way.
                    ++m_welcomes;
                    m_changed.notify_all();
                }
                if (!welcome.empty())
                    send(Bytes(welcome.begin(), welcome.end()));
            }
            continue;
        }
        input.insert(input.end(), packet + 1, packet + n);
        // Frames start with 0x01; anything else, or an impossible length, is skipped byte by byte.
        for (;;) {
            while (!input.empty() && input[0] != 0x01)
                input.erase(input.begin());
            // The length field ends at byte 12, so it can be read only once the header is
            // complete.
            if (input.size() < kHeader)
                break;
            const std::uint32_t length = be32(input.data() + 8);
            // Only the start byte is dropped, so a real frame beginning inside the rejected bytes
            // is still found. Service 6 has the larger limit because its frame carries an image.
            if (length > (input[1] == 6 ? kMaxFileLength : kMaxLength)) {
                input.erase(input.begin());
                continue;
            }
            if (input.size() < kHeader + length)
                break;
            // A write with a 4-byte payload has length 15 and is cut out as 27 bytes; what follows
            // stays in input for the next round.
            const Bytes frame(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(kHeader + length));
            input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(frame.size()));
            handleFrame(frame);
        }
    }
}

void PtyAmplifierSimulator::handleFrame(const Bytes& frame)
{
    const std::uint8_t service = frame[1];
    // Low byte first, unlike the other numbers in the frame. The loop passes on at least 12 bytes,
    // so these indexes exist.
    const std::uint16_t address = static_cast<std::uint16_t>(frame[2] | frame[3] << 8);
    const std::uint8_t command = frame[4];
    // A slow amplifier's answer waits, a held one until released; a drop of the link or the end
    // cuts the wait short.
    bool held = false;
    // To be called without m_mutex, which it and send both take. held is captured by reference
    // because it is set further down, after the lambda is made.
    const auto answerWith = [this, &held](const Bytes& bytes) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (held) {
                // The wait releases the lock, so tests can go on using the simulator. The loop's
                // thread stands still here, which is why a drop of the link must end the wait: the
                // same thread has to carry it out.
                m_changed.wait(lock, [this] { return !m_holding || m_stop || m_wantUnplugged; });
                m_holding = false;
            }
            if (m_answerDelay.count() > 0)
                m_changed.wait_for(lock, m_answerDelay, [this] { return m_stop || m_wantUnplugged; });
        }
        send(bytes);
    };
    Bytes answer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Logged before the fault is looked at, so a silent amplifier still shows what it was
        // sent. It stores no write and obeys no firmware command.
        m_frames.push_back(frame);
        m_changed.notify_all();
        if (m_fault == Fault::Silent)
            return;
        bool handled = false;
        if (auto bootloaderAnswer = handleBootloaderLocked(frame, handled); handled) {
            // Handled without an answer is a case of its own, such as a restart command, and must
            // not fall through to the parameter code.
            if (!bootloaderAnswer)
                return;
            answer = std::move(*bootloaderAnswer);
        }
    }
    if (!answer.empty()) {
        answerWith(answer);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);

        // A read needs the 20 bytes up to the end of its sub index and two more; a write needs 23,
        // after which its payload begins.
        const bool read = service == 3 && command == 1 && frame.size() >= 20;
        const bool write = service == 3 && command == 2 && frame.size() >= 23;
        if (!read && !write) {
            answer = errorFrame(address, command, "unknown service or command");
        } else {
            std::uint32_t objectId = be32(frame.data() + 12);
            std::uint16_t subIndex = be16(frame.data() + 16);
            std::uint8_t status = kOk;
            Bytes payload;
            // Taken here under the lock, but the wait itself happens in answerWith once the lock
            // is released. The value is read now, so a change made during the hold does not show
            // in the held answer.
            if (read && m_holdNext == objectId) {
                m_holdNext.reset();
                m_holding = held = true;
                m_changed.notify_all();
            }
            if (read) {
                if (auto value = parameterLocked(objectId, subIndex))
                    payload = std::move(*value);
                else
                    status = kUnknownParameter;
            } else {
                const std::size_t n = be16(frame.data() + 20);
                const auto known = parameterLocked(objectId, subIndex);
                // Unknown is tested before read-only and size, since without a known value there
                // is no size to compare with. Both the declared size and the frame's real length
                // must match what the parameter holds.
                if (!known)
                    status = kUnknownParameter;
                else if (fingerprintSource(objectId, subIndex))
                    status = kReadOnly;
                else if (frame.size() != 23 + n || n != known->size())
                    status = kWrongSize;
                else
                    storeLocked({objectId, subIndex}, Bytes(frame.begin() + 23, frame.end()));
            }
            // Applied after the read or write, so these faults falsify only the answer: with
            // ErrorStatus a valid write is stored although the host is told it failed.
            switch (m_fault) {
            case Fault::WrongObjectId:
                ++objectId;
                break;
            case Fault::WrongSubIndex:
                ++subIndex;
                break;
            case Fault::ErrorStatus:
                status = kFailure;
                break;
            default:
                break;
            }
            if (status != kOk)
                payload.clear();
            answer = answerFrame(3, address, static_cast<std::uint8_t>(0x80 | command), status, objectId, subIndex,
                                 payload);
        }
    }
    answerWith(answer);
}

// handled false sends the frame on to the parameter code. handled true with no bytes means that
// the frame was taken and the host gets no answer.
std::optional<Bytes> PtyAmplifierSimulator::handleBootloaderLocked(const Bytes& frame, bool& handled)
{
    const std::uint8_t service = frame[1];
    const std::uint16_t address = static_cast<std::uint16_t>(frame[2] | frame[3] << 8);
    const std::uint8_t command = frame[4];
    handled = true;
    if (service == 6 && command == 1) {
        ++m_fileFrames;
        // The image is all that follows the 12-byte header and replaces the one before it. It is
        // taken in either mode, and the NoFileAnswer check below does not look at the phase.
        m_image.assign(frame.begin() + kHeader, frame.end());
        if (m_bootloaderFault == BootloaderFault::NoFileAnswer)
            return std::nullopt;
        return answerFrame(6, address, 0x81, kOk, 0, 0, {});
    }
    if (service == 6 && command == 2)
        return answerFrame(6, address, 0x82, kOk, 0, 0, {});
    // The size is tested first because the object id ends at byte 16.
    if (service != 3 || frame.size() < 16 || be32(frame.data() + 12) != kFirmwareObjectId) {
        handled = false;
        return std::nullopt;
    }
    // m_phase is the last accepted command of 2, 3 and 4, so a fault set for command 3 begins to
    // act when that command arrives and ends with the next one.
    const bool faulted = m_faultPhase == kAnyPhase || m_faultPhase == m_phase;
    const BootloaderFault fault = faulted ? m_bootloaderFault : BootloaderFault::None;
    // 27 is the 23 fixed bytes of a write plus the 4-byte command.
    if (command == 2 && frame.size() == 27) {
        std::uint32_t code = 0;
        // The command comes low byte first, hence the walk from byte 26 down to 23: 02 00 00 00 is
        // command 2.
        for (int i = 3; i >= 0; --i)
            code = code << 8 | frame[23 + i];
        // Recorded before it is judged, so refused commands appear in firmwareCommands too.
        m_firmwareCommands.push_back(code);
        // The restarts answer nothing: the device goes away at once.
        if (code == 1) {
            m_bootloader = true;
            return std::nullopt;
        }
        if (code == 5) {
            if (m_bootloader && m_bootloaderFault != BootloaderFault::StayInBootloader) {
                m_bootloader = false;
                // The version parameter and the welcome change together, so a host sees the same
                // version by either way. m_identity keeps the original.
                m_store[{1, 0}] = textRecord(m_identity.updatedVersion, 64);
                AmplifierIdentity updated = m_identity;
                updated.version = m_identity.updatedVersion;
                m_welcome = welcomeText(Welcome::Standard, updated);
            }
            return std::nullopt;
        }
        // The three steps count only in the bootloader; outside it they are refused as unknown and
        // leave the phase alone.
        if (!m_bootloader || code < 2 || code > 4)
            return answerFrame(3, address, 0x82, kUnknownParameter, kFirmwareObjectId, 0, {});
        m_phase = static_cast<int>(code);
        // Each accepted command starts a fresh count: with two busy polls the state requests
        // answer busy, busy, then finished. The single failing request is armed again as well.
        m_busyLeft = m_busyPolls;
        m_queryFailed = false;
        return answerFrame(3, address, 0x82, kOk, kFirmwareObjectId, 0, {});
    }
    if (command == 1 && m_bootloader) {
        // m_queryFailed limits this to one error frame per phase; the requests after it fall to
        // the normal busy count.
        if (fault == BootloaderFault::FailOneStateQuery && !m_queryFailed) {
            m_queryFailed = true;
            return errorFrame(address, command, "state not available");
        }
        std::int32_t state = 0;
        switch (fault) {
        case BootloaderFault::StayBusy:
            state = 1;
            break;
        case BootloaderFault::ReportFailed:
            state = 2;
            break;
        case BootloaderFault::UnknownState:
            state = 5;
            break;
        default:
            state = m_busyLeft > 0 ? 1 : 0;
            if (m_busyLeft > 0)
                --m_busyLeft;
            break;
        }
        // The state sits above bit 5 of the word: busy is 0x40, failed 0x80 and state 5 is 0x140.
        // It goes out low byte first, so the last is sent as 40 01 00 00.
        const std::uint32_t word = static_cast<std::uint32_t>(state) << 6;
        Bytes payload(4);
        for (int i = 0; i < 4; ++i)
            payload[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(word >> (8 * i));
        return answerFrame(3, address, 0x81, kOk, kFirmwareObjectId, 0, payload);
    }
    return answerFrame(3, address, static_cast<std::uint8_t>(0x80 | command), kUnknownParameter, kFirmwareObjectId, 0,
                       {});
}

void PtyAmplifierSimulator::setBootloader(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Switches the mode only. Unlike command 5, turning it off here changes neither the version
    // nor the welcome.
    m_bootloader = on;
}

bool PtyAmplifierSimulator::inBootloader() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bootloader;
}

void PtyAmplifierSimulator::setBootloaderFault(BootloaderFault fault, int phaseCommand)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bootloaderFault = fault;
    m_faultPhase = phaseCommand;
}

void PtyAmplifierSimulator::setBusyPolls(int polls)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Picked up by the next command 2, 3 or 4; a phase already running keeps its count.
    m_busyPolls = polls;
}

Bytes PtyAmplifierSimulator::firmwareImage() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_image;
}

std::size_t PtyAmplifierSimulator::fileFrames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fileFrames;
}

std::vector<std::uint32_t> PtyAmplifierSimulator::firmwareCommands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_firmwareCommands;
}

void PtyAmplifierSimulator::send(const Bytes& bytes)
{
    std::size_t piece;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Taken once, so a change during the transfer waits for the next message. The lock is not
        // kept while writing, as a slow host could block other threads for up to a second.
        piece = m_pieceSize ? m_pieceSize : bytes.size();
    }
    // A host that stops reading gets what fitted within a second.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (std::size_t at = 0; at < bytes.size() && !m_stop && std::chrono::steady_clock::now() < deadline;) {
        const std::size_t chunk = std::min(piece, bytes.size() - at);
        // May take fewer bytes than asked, so the position moves on by n and not by chunk. A
        // 28-byte answer with pieces of 10 normally leaves as 10, 10 and 8.
        const ssize_t n = ::write(m_master, bytes.data() + at, chunk);
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR)
                return; // the host went away
            // Waits for room in steps of 10 ms, so a stop or the deadline is noticed soon.
            pollfd out{m_master, POLLOUT, 0};
            ::poll(&out, 1, 10);
            continue;
        }
        at += static_cast<std::size_t>(n);
        // Pieces leave one by one, so the host reads them apart.
        if (piece < bytes.size() && at < bytes.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void PtyAmplifierSimulator::setAnswerDelay(std::chrono::milliseconds delay)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answerDelay = std::max(delay, std::chrono::milliseconds(0));
}

bool PtyAmplifierSimulator::requestUnplug(std::optional<std::chrono::milliseconds> away, bool reset)
{
    if (m_linkPath.empty())
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    // The drop is recognised by this counter and not by m_unplugged: with an absence of 0 ms the
    // loop drops and restores the link under one lock, and the waiter would never see it away.
    const std::size_t drops = m_drops;
    m_wantUnplugged = true;
    // A plain drop asked for while a reset is still pending must not cancel the reset.
    m_resetWanted = m_resetWanted || reset;
    if (away)
        m_backAt = std::chrono::steady_clock::now() + *away;
    else
        m_backAt.reset();
    // Frees an answer being held or delayed, so that the loop gets to the request.
    m_changed.notify_all();
    if (m_unplugged) {
        // Already away: a reset is made now, the time to come back is the new one.
        if (m_resetWanted)
            factoryResetLocked();
        m_resetWanted = false;
        wakeLoop();
        return true;
    }
    wakeLoop();
    // The wait releases the lock, which serveLinkRequests needs. The counter is compared again
    // afterwards because the wait also ends when the simulator stops.
    return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_drops != drops || m_stop; })
        && m_drops != drops;
}

bool PtyAmplifierSimulator::unplug(std::optional<std::chrono::milliseconds> away)
{
    return requestUnplug(away, false);
}

bool PtyAmplifierSimulator::restartFactoryFresh(std::chrono::milliseconds away)
{
    return requestUnplug(away, true);
}

bool PtyAmplifierSimulator::plugIn()
{
    if (m_linkPath.empty())
        return false;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Also withdraws a drop the loop has not made yet; the link then simply stays.
    m_wantUnplugged = false;
    m_backAt.reset();
    if (!m_unplugged)
        return true;
    // Failed attempts count too, so a link that cannot be made again returns false at once instead
    // of after five seconds.
    const std::size_t attempts = m_plugAttempts;
    wakeLoop();
    return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_plugAttempts != attempts || m_stop; })
        && !m_unplugged;
}

bool PtyAmplifierSimulator::pluggedIn() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_unplugged;
}

bool PtyAmplifierSimulator::waitForPluggedIn(std::chrono::milliseconds timeout) const
{
    return waitUntil(timeout, [&] { return !m_unplugged; });
}

void PtyAmplifierSimulator::serveLinkRequests(bool& hungUp, Bytes& input)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The steps run in this order so that one call can drop the link, find its time already over
    // and bring it back.
    if (m_wantUnplugged && !m_unplugged) {
        // The path goes first, so no host opens the dying terminal.
        ::unlink(m_linkPath.c_str());
        ::close(m_master);
        m_master = -1;
        // The reset comes after the master is closed, so no host reads values that changed under
        // an open connection.
        if (m_resetWanted)
            factoryResetLocked();
        m_resetWanted = false;
        m_unplugged = true;
        ++m_drops;
        input.clear();
        hungUp = true;
        m_changed.notify_all();
    }
    // Turns an expired absence into a request to come back; the next step does the work, as it
    // does for plugIn.
    if (m_unplugged && m_wantUnplugged && m_backAt && std::chrono::steady_clock::now() >= *m_backAt) {
        m_wantUnplugged = false;
        m_backAt.reset();
    }
    if (!m_wantUnplugged && m_unplugged) {
        // With m_backAt empty by now, a failed attempt is not repeated by the clock: the loop
        // sleeps until plugIn or another unplug.
        ++m_plugAttempts;
        if (!openPtyLocked()) {
            // Stays away until asked again.
            m_wantUnplugged = true;
        } else {
            m_unplugged = false;
            // Nobody has opened the new terminal yet, so the loop starts by probing it.
            hungUp = true;
        }
        m_changed.notify_all();
    }
}

bool PtyAmplifierSimulator::openPtyLocked()
{
    const int master = openMaster();
    if (master < 0)
        return false;
    std::string slave;
    if (!preparePty(master, slave) || !makeLink(slave, m_linkPath)) {
        ::close(master);
        return false;
    }
    // Assigned only after everything worked; on failure m_master stays -1 and the new descriptor
    // is closed. The store is not touched, so the amplifier's values survive the drop.
    m_master = master;
    m_slavePath = slave;
    return true;
}

void PtyAmplifierSimulator::loadFactoryPresets()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    loadFactoryPresetsLocked();
}

void PtyAmplifierSimulator::loadFactoryPresetsLocked()
{
    const auto& table = pelko::factoryPresetTable();
    const auto store = [this](std::uint32_t objectId, std::uint32_t subIndex, const pelko::DEVICE_PRESET& preset) {
        Bytes bytes(sizeof preset);
        std::memcpy(bytes.data(), &preset, sizeof preset);
        storeLocked({objectId, subIndex}, std::move(bytes));
    };
    // The first table row goes to the audible preset and to each user preset; the factory presets
    // take row j at 14/j.
    store(7, 0, table[0]);
    for (unsigned int i = 0; i < pelko::kUserPresets; ++i)
        store(13, i, table[0]);
    for (unsigned int j = 0; j < pelko::kFactoryPresetRows; ++j)
        store(14, j, table[j]);
}

void PtyAmplifierSimulator::factoryResetLocked()
{
    // The serial number and the firmware's version are the device's own.
    std::map<Key, Bytes> kept;
    for (const Key& key : {Key{28, 0}, Key{1, 0}})
        if (const auto it = m_store.find(key); it != m_store.end())
            kept.insert(*it);
    // Whatever is not kept is gone, including a meter a test stored and the device setting, which
    // reads as zeros again. The presets are filled in below.
    m_store = std::move(kept);
    for (auto& faults : m_channelFaults)
        faults &= kLoadFaults;
    loadFactoryPresetsLocked();
}

void PtyAmplifierSimulator::setProtect(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Starts from the current flags, so that only bit 0 of the first byte changes; two zero bytes
    // stand in when the parameter is unknown.
    Bytes flags = parameterLocked(kDeviceFlagsObjectId, 0).value_or(Bytes(2, 0));
    if (flags.empty())
        flags.resize(2, 0);
    flags[0] = static_cast<std::uint8_t>(on ? flags[0] | 0x01 : flags[0] & ~0x01);
    storeLocked({kDeviceFlagsObjectId, 0}, std::move(flags));
}

bool PtyAmplifierSimulator::setChannelFault(unsigned int channel, ChannelFault fault, bool on)
{
    if (channel > 1)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the bit is remembered here. markFaults puts it into the meter block at each read, and
    // clearing one fault leaves the channel's others in place.
    if (on)
        m_channelFaults[channel] |= faultBit(fault);
    else
        m_channelFaults[channel] &= ~faultBit(fault);
    return true;
}

} // namespace quibel::devices::tbx::sim
