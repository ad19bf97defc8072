/*
 * Loads a loudspeaker setting from a file or a byte buffer and offers its values through getters.
 * A zip archive is walked entry by entry: spk contents are kept as they are, gkf contents become
 * the FIR filter, and sps contents go through LoadDSPSetting, which gathers key=value lines in
 * `keys` and has applyEntry write them into `setting`. A file that is not a usable archive is
 * taken as sps text. Loading changes the object in place, so a load that fails midway leaves what
 * it had already applied. The name tables translate between the text spellings and the enum values
 * in both directions.
 */
#include <quibeldevices-common/KelvoraSpeakerSetting.h>

#include <quibeldevices-common/FirConversion.h>
#include <quibeldevices-common/FirFile.h>

#include "FdWrite.h"
#include "TextScan.h"

#include <quibelcommon-common/RegularFile.h>
#include <quibelcommon-common/TextBounds.h>
#include <quibelcommon-common/Utf8.h>
#include <quibelcommon-log/Log.h>

#include <Poco/Exception.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipStream.h>

#include <boost/uuid/string_generator.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

namespace quibel::devices::common::legacy_dsp {

using namespace quibel::common;
using detail::scanText;

namespace {

// One spelling and its enum value. The tables are searched from the front, so the first match
// decides.
template <typename E>
struct NameEntry {
    const char* name;
    E value;
};

// The design software's names, in its own order.
constexpr NameEntry<EQTYPE> kEqTypes[] = {
    {"PEQ", EQ_PEQ},       {"LOSHELV", EQ_LOSHELV}, {"HISHELV", EQ_HISHELV},
    {"HIPASS", EQ_HIPASS}, {"LOPASS", EQ_LOPASS},   {"ALLPASS", EQ_ALLPASS},
};
// The unit and the blank belong to the name: applyEntry reads a slope up to the next comma, so "6
// dB" arrives whole.
constexpr NameEntry<SLOPETYPE> kSlopes[] = {
    {"0 dB", SLOPE_NULL_SLOPE},
    {"6 dB", SLOPE_SIX_DB_SLOPE},
    {"12 dB", SLOPE_TWELVE_DB_SLOPE},
};
constexpr NameEntry<XOVERTYPE> kXOverTypes[] = {
    {"OFF", XOVER_THRU},
    {"BUTTER6", XOVER_SIX_DB},
    {"S12Q05", XOVER_TWELVE_DB_Q_05},
    {"S12Q06", XOVER_TWELVE_DB_Q_06},
    {"S12Q07", XOVER_TWELVE_DB_Q_07},
    {"S12Q08", XOVER_TWELVE_DB_Q_08},
    {"S12Q10", XOVER_TWELVE_DB_Q_10},
    {"S12Q12", XOVER_TWELVE_DB_Q_12},
    {"S12Q15", XOVER_TWELVE_DB_Q_15},
    {"S12Q20", XOVER_TWELVE_DB_Q_20},
    {"BESSEL12", XOVER_BESSEL_TWELVE_DB},
    {"BUTTER12", XOVER_BUTTERWORTH_TWELVE_DB},
    {"LINKWZ12", XOVER_LINKWITZ_TWELVE_DB},
    {"BESSEL18", XOVER_BESSEL_EIGHTEEN_DB},
    {"BUTTER18", XOVER_BUTTERWORTH_EIGHTEEN_DB},
    {"BESSEL24", XOVER_BESSEL_TWENTYFOUR_DB},
    {"BUTTER24", XOVER_BUTTERWORTH_TWENTYFOUR_DB},
    {"LINKWZ24", XOVER_LINKWITZ_TWENTYFOUR_DB},
};
constexpr NameEntry<DELAYUNIT> kDelayUnits[] = {
    {"us", US}, {"ms", MS}, {"s", S}, {"samples", SAMPLES}, {"ft", FEET}, {"in", INCH}, {"cm", CM}, {"m", METER},
};

// Leaves `value` alone when nothing matches; lookupExact relies on this for its fallback and
// applyName for keeping the old field.
template <typename E, std::size_t N>
bool findName(const NameEntry<E> (&table)[N], const std::string& name, bool ignoreCase, E& value)
{
    for (const auto& entry : table) {
        if (ignoreCase ? detail::equalsIgnoreCase(name, entry.name) : name == entry.name) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

template <typename E, std::size_t N>
E lookupExact(const NameEntry<E> (&table)[N], const std::string& name, E fallback)
{
    E value = fallback;
    findName(table, name, false, value);
    return value;
}

// Used while loading: upper and lower case are equal, and an unknown name silently keeps the
// field's present value.
template <typename E, std::size_t N>
void applyName(const NameEntry<E> (&table)[N], const std::string& name, E& field)
{
    findName(table, name, true, field);
}

// The reverse lookup, which returns `unknown` for a value that is not in the table.
template <typename E, std::size_t N>
std::string nameOf(const NameEntry<E> (&table)[N], E value, const char* unknown)
{
    for (const auto& entry : table) {
        if (entry.value == value)
            return entry.name;
    }
    return unknown;
}

// Shared by loaded settings, so it says that a setting was loaded but not from which file.
const boost::uuids::uuid kLoadedUuid = boost::uuids::string_generator()("00000000-0000-0000-0000-000000000001");

// Begins a local file header. An archive without entries starts with another signature and
// therefore ends up in the text path.
const std::string kZipSignature("PK\x03\x04", 4);

// std::getline removes just the line feed, so text with CRLF ends would otherwise leave a carriage
// return at the end of each value.
std::string removeTrailingLineEnds(std::string line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

bool readWholeStream(std::istream& in, std::string& out)
{
    out.clear();
    char buffer[8192];
    // The last, partial block sets the fail state but still has a count, so gcount must be asked
    // as well or the tail would be lost.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        out.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Reaching the end also sets the fail state; only bad() tells a real read error apart.
    return !in.bad();
}

// An entry of the archive; false for a read error and, with `tooLarge` set, once more than
// `limit` bytes arrive.
bool readEntry(std::istream& in, std::string& out, std::uint64_t limit, bool& tooLarge)
{
    out.clear();
    tooLarge = false;
    char buffer[8192];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        const auto n = static_cast<std::size_t>(in.gcount());
        // Checked before appending, so `out` never grows beyond the limit.
        if (out.size() + n > limit) {
            tooLarge = true;
            return false;
        }
        out.append(buffer, n);
    }
    return !in.bad();
}

// Deletes the file when the reader is done with it.
class TemporaryFile {
public:
    TemporaryFile()
    {
        std::error_code ec;
        auto dir = std::filesystem::temp_directory_path(ec);
        if (ec)
            dir = "/tmp";
        m_path = (dir / "vesk-speakersetting-XXXXXX").string();
        // mkstemp replaces the X characters in m_path itself, so afterwards the member holds the
        // real name.
        m_fd = ::mkstemp(m_path.data());
        // Without a file there is nothing to delete, and an empty path tells the destructor so.
        if (m_fd < 0)
            m_path.clear();
    }
    ~TemporaryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    // A copy would close the same descriptor and delete the same file a second time.
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    // Works once: it closes the descriptor, and a later call returns false.
    bool write(const std::string& bytes)
    {
        if (m_fd < 0 || !detail::writeAll(m_fd, bytes))
            return false;
        const bool closed = ::close(m_fd) == 0;
        // Cleared even if close failed, so the destructor does not close a number that may by then
        // belong to another file.
        m_fd = -1;
        return closed;
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    int m_fd = -1;
};

} // namespace

// Sets the values that a key missing from the first loaded file leaves in place. `setting.firs`
// must already hold an element here, since at(0) throws otherwise, and `setting.eq` may have no
// more bands than the six frequencies listed.
KelvoraSpeakerSetting::KelvoraSpeakerSetting()
{
    setting.limiter = Limiter{true, 21.0f, 0.0f, 100.0f};
    setting.delay = Delay{false, 0.0f, MS};
    const double frequencies[] = {50.0, 100.0, 500.0, 1000.0, 5000.0, 16000.0};
    for (std::size_t i = 0; i < setting.eq.size(); ++i)
        setting.eq[i] = ParametricEq(false, EQ_PEQ, frequencies[i], 0.0, 0.707, SLOPE_SIX_DB_SLOPE);
    setting.firs.at(0) = defaultFir();
}

bool KelvoraSpeakerSetting::LoadSpeakerSettingFromFile(const std::string& path)
{
    // The filter slot is reset for each load, so a file without a gkf entry does not keep the
    // previous filter. The other fields are not reset.
    if (setting.firs.empty())
        setting.firs.push_back(defaultFir());
    else
        setting.firs[0] = defaultFir();

    // The whole file, bounded: the text fallback below would otherwise read a device without end.
    std::istringstream in;
    try {
        in.str(readRegularFile(path, kMaxUnpackedBytes));
    } catch (const std::exception& e) {
        QB_LOG_WARNING << "can not read speakersettingfile " << e.what();
        return false;
    }

    // The zip reader accepts files without any entry, so check the signature first.
    char head[4] = {};
    in.read(head, sizeof head);
    const bool zipSignature = in.gcount() == 4 && std::string(head, 4) == kZipSignature;
    // A file shorter than four bytes leaves the stream in a failed state, in which seekg would do
    // nothing.
    in.clear();
    in.seekg(0);

    std::unique_ptr<Poco::Zip::ZipArchive> archive;
    if (zipSignature) {
        try {
            archive = std::make_unique<Poco::Zip::ZipArchive>(in);
        } catch (const Poco::Exception&) {
            // A damaged archive is not an error yet; it gets its chance as text below.
            archive.reset();
        } catch (const std::exception&) {
            archive.reset();
        }
    }
    if (!archive || archive->headerBegin() == archive->headerEnd()) {
        QB_LOG_WARNING << "can not open speakersettingfile as a zip archive, try to open it as a textfile";
        // The zip reader may have moved the stream or run it to its end, so the text is read from
        // the start again.
        in.clear();
        in.seekg(0);
        std::string text;
        if (!readWholeStream(in, text))
            return false;
        return LoadDSPSetting(text);
    }

    bool settingLoaded = false;
    // Total over the entries read, so that many small entries share one bound with a single large
    // one.
    std::uint64_t unpacked = 0;
    // The archive keeps its headers in a map: ascending name order.
    for (auto it = archive->headerBegin(); it != archive->headerEnd(); ++it) {
        const std::string& name = it->first;
        // A nameless entry is nothing the reader could use (and no header to ask about).
        if (name.empty())
            continue;
        const Poco::Zip::ZipLocalFileHeader& header = it->second;
        if (!header.isFile())
            continue;
        const std::size_t slash = name.find_last_of('/');
        const std::size_t dot = name.rfind('.');
        // The dot must be in the last path component: "a.b/readme" has no extension and is
        // skipped.
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
            continue;
        const std::string extension = name.substr(dot + 1);
        // The comparison is case-sensitive, so an entry ending in "SPS" is passed over.
        if (extension != "spk" && extension != "gkf" && extension != "sps")
            continue;

        // Headers may understate what an entry inflates to: the bound holds for the bytes read.
        const std::uint64_t left = kMaxUnpackedBytes - unpacked;
        std::string content;
        try {
            // Reading the previous entry may have left the end or fail state set, which would
            // block the seek to this one.
            in.clear();
            Poco::Zip::ZipInputStream entry(in, header, true);
            // An announced size over the remainder is refused before anything is inflated;
            // readEntry then watches the real count.
            bool tooLarge = header.getUncompressedSize() > left;
            if (tooLarge || !readEntry(entry, content, left, tooLarge)) {
                if (tooLarge)
                    QB_LOG_ERROR << "entry " << name << " of the speakersettingfile unpacks to more than "
                                 << (kMaxUnpackedBytes >> 20) << " MiB";
                else
                    QB_LOG_ERROR << "can not read entry " << name << " of the speakersettingfile";
                return false;
            }
        } catch (const Poco::Exception& e) {
            QB_LOG_ERROR << "can not read entry " << name << " of the speakersettingfile: " << e.displayText();
            return false;
        }
        // Counts the bytes that arrived, not the size in the header.
        unpacked += content.size();

        if (extension == "spk") {
            speakerFile = content;
        } else if (extension == "gkf") {
            // The order of gkf and sps entries does not matter for the bypass flag: reading the
            // filter does not touch it, and the key Fir.Bypass sets nothing else.
            if (!LoadFirFile(content))
                return false;
        } else {
            if (!LoadDSPSetting(content))
                return false;
            settingLoaded = true;
        }
    }
    if (!settingLoaded)
        QB_LOG_ERROR << "no speaker setting (sps entry) in the speakersettingfile " << path;
    // An archive with a filter but no sps entry fails, although the filter has been taken over by
    // then.
    return settingLoaded;
}

// Goes through a temporary file so that a buffer meets the same checks and limits as a file. The
// load reads the contents into memory, and the file is deleted when `file` goes out of scope on
// return.
bool KelvoraSpeakerSetting::LoadSpeakerSettingFromBuffer(std::string bytes)
{
    TemporaryFile file;
    if (!file.write(bytes))
        return false;
    return LoadSpeakerSettingFromFile(file.path());
}

// Keeps the text in its scrambled form, even when parsing then fails. This overload of
// FIR_ReadFromMemory reports success with 1.
bool KelvoraSpeakerSetting::LoadFirFile(const std::string& text)
{
    firFile = text;
    return FIR_ReadFromMemory(text, setting.firs.at(0)) == 1;
}

// The contents are stored without being examined, so this cannot report a failure.
bool KelvoraSpeakerSetting::LoadSpeakerFile(const std::string& text)
{
    speakerFile = text;
    return true;
}

// Gathers the pairs first and applies them afterwards, so a repeated key counts once, with its
// last value. `keys` is not emptied here: pairs from clear() or an earlier call are applied again
// unless this text replaces them.
bool KelvoraSpeakerSetting::LoadDSPSetting(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = removeTrailingLineEnds(line);
        if (line.empty() || line[0] == ';')
            continue;
        // Splits at the first equals sign, so a value may contain more of them. Blanks are not
        // trimmed: "Trim =3" gives the key "Trim " with its blank, which applyEntry rejects.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string value = line.substr(eq + 1);
        std::string key = line.substr(0, eq);
        // Whatever stands before the last star is dropped, so "a*Trim=3" sets Trim.
        const std::size_t star = key.rfind('*');
        if (star != std::string::npos)
            key = key.substr(star + 1);
        // Tested after the star has been cut off, so "a*# b=1" is skipped as well.
        if (key.rfind("# ", 0) == 0)
            continue;
        // A pair without a value is dropped and does not erase an earlier value of that key.
        if (!key.empty() && !value.empty())
            keys[key] = value;
    }
    if (keys.empty())
        return false;

    for (const auto& [key, value] : keys) {
        // One rejected entry ends the load; the entries applied before it remain in `setting`.
        if (!applyEntry(key, value))
            return false;
        setting.uuid = kLoadedUuid;
    }
    return true;
}

// Writes one pair into `setting`. scanText returns how many fields it could read, and just those
// are taken over, so a short or unreadable value keeps the old contents and still counts as
// success. False is returned for an unknown key and for a description that is too long.
bool KelvoraSpeakerSetting::applyEntry(const std::string& key, const std::string& value)
{
    if (key == "Revision") {
        unsigned revision = 0;
        if (scanText(value, "%u", {&revision}) == 1)
            setting.revision = revision;
    } else if (key == "Trim") {
        float trim = 0;
        if (scanText(value, "%f", {&trim}) == 1)
            setting.trim = trim;
    } else if (key == "Polarity") {
        int polarity = 0;
        if (scanText(value, "%d", {&polarity}) == 1)
            setting.polarity = polarity != 0;
    } else if (key == "Compressor" || key == "Fir.CoeffFile") {
        // Carried by the design software, not used by the amplifier.
    } else if (key == "Limiter" || key == "Limiter2") {
        int bypass = 0;
        float threshold = 0;
        float release = 0;
        float attack = 0;
        // The text gives release before attack. "1,0 dB,100 ms,0 ms" under Limiter sets the
        // threshold to 0 + 21 + 35 = 56, while "1,40 dB,100 ms,0 ms" under Limiter2 leaves it at
        // 40. Both keys write the same limiter, so if both are present the one applied later
        // decides.
        const int n = scanText(value, "%d, %f dB,%f ms,%f ms", {&bypass, &threshold, &release, &attack});
        if (n >= 1)
            setting.limiter.bypass = bypass != 0;
        if (n >= 2) {
            setting.limiter.threshold = threshold;
            // Only the older key carries the 21 + 35 dB offset of the design software.
            if (key == "Limiter") {
                setting.limiter.threshold += 21.0f;
                setting.limiter.threshold += 35.0f;
            }
        }
        if (n >= 3)
            setting.limiter.release = release;
        if (n >= 4)
            setting.limiter.attack = attack;
    } else if (key == "XOver") {
        std::string hipassName;
        std::string lopassName;
        double hipassFreq = 0;
        double lopassFreq = 0;
        const int n = scanText(value, "%[^,],%lf Hz,%[^,],%lf Hz", {&hipassName, &hipassFreq, &lopassName, &lopassFreq});
        if (n >= 3)
            applyName(kXOverTypes, hipassName, setting.xoverhipass.type);
        if (n >= 1)
            applyName(kXOverTypes, lopassName, setting.xoverlopass.type);
        if (n >= 2)
            setting.xoverhipass.frequency = hipassFreq;
        if (n >= 4)
            setting.xoverlopass.frequency = lopassFreq;
    } else if (key == "Delay") {
        int bypass = 0;
        float delay = 0;
        std::string unit;
        // The number is stored in the unit of the text, without conversion. "1,0 ms" fills the
        // three fields; without a unit, the previous one stays in force.
        const int n = scanText(value, "%d,%f %s", {&bypass, &delay, &unit});
        if (n >= 1)
            setting.delay.bypass = bypass != 0;
        if (n >= 2)
            setting.delay.value = delay;
        if (n >= 3)
            applyName(kDelayUnits, unit, setting.delay.unit);
    } else if (key == "Description") {
        // Measured in bytes, not characters, and before the text goes through utf8::valid.
        if (value.size() > quibel::common::kMaxDescriptionBytes) {
            QB_LOG_ERROR << "the description of the speakersettingfile has " << value.size() << " bytes, more than "
                         << quibel::common::kMaxDescriptionBytes;
            return false;
        }
        setting.description = utf8::valid(value);
    } else if (key == "SpeakerProtection") {
        ThermoLimiter& p = setting.speakerprotection;
        // Scanned into plain arrays that start with the present values, then copied back field by
        // field. The bypass flag takes the way over an unsigned because the %u conversion cannot
        // fill a bool.
        float f[6] = {p.rvc, p.cvc, p.rm, p.cm, p.z, p.brms};
        unsigned u[7] = {p.tmax, p.twall, p.tknee, p.ctime, p.atime, p.rtime, p.bypass ? 1u : 0u};
        const int n = scanText(value, "%g,%g,%g,%g,%g,%g,%u,%u,%u,%u,%u,%u,%u",
                               {&f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &u[0], &u[1], &u[2], &u[3], &u[4], &u[5], &u[6]});
        float* floats[6] = {&p.rvc, &p.cvc, &p.rm, &p.cm, &p.z, &p.brms};
        std::uint32_t* words[6] = {&p.tmax, &p.twall, &p.tknee, &p.ctime, &p.atime, &p.rtime};
        for (int i = 0; i < 6 && i < n; ++i)
            *floats[i] = f[i];
        // The six floats come first, hence the offset: with n = 8, only tmax and twall are taken
        // from this group.
        for (int i = 0; i < 6 && i + 6 < n; ++i)
            *words[i] = u[i];
        if (n >= 13)
            p.bypass = u[6] != 0;
    } else if (key.rfind("Eq", 0) == 0) {
        // Every other key starting with Eq arrives here too, so "Eq7" or "EqX" is ignored, whereas
        // an unknown key of another kind fails the load.
        const std::string number = key.substr(2);
        // At most two digits reach atoi, so it cannot overflow; "Eq01" means band 1 as well.
        const bool digits = !number.empty() && number.size() <= 2
            && number.find_first_not_of("0123456789") == std::string::npos;
        const int band = digits ? std::atoi(number.c_str()) : 0;
        if (band < 1 || band > 6)
            return true; // not one of the six bands: ignored
        // Bands count from 1 in the text and from 0 in the array.
        ParametricEq& eq = setting.eq[static_cast<std::size_t>(band - 1)];
        int bypass = 0;
        std::string typeName;
        std::string slopeName;
        double frequency = 0;
        double gain = 0;
        double quality = 0;
        // "1,PEQ,6 dB,62.5 Hz,0 dB,0.707" fills all six fields. Type and slope are read up to the
        // comma, so they may contain blanks.
        const int n = scanText(value, "%d,%[^,],%[^,],%lf Hz, %lf dB,%lf",
                               {&bypass, &typeName, &slopeName, &frequency, &gain, &quality});
        if (n >= 1)
            eq.bypass = bypass != 0;
        if (n >= 2)
            applyName(kEqTypes, typeName, eq.type);
        if (n >= 3)
            applyName(kSlopes, slopeName, eq.slope);
        if (n >= 4)
            eq.frequency = frequency;
        if (n >= 5)
            eq.gain = gain;
        if (n >= 6)
            eq.quality = quality;
    } else if (key == "Fir.Bypass") {
        int bypass = 0;
        if (scanText(value, "%d", {&bypass}) == 1)
            setting.firs.at(0).bypass = bypass != 0;
    } else {
        // Unlike an unreadable value, an unknown key makes the whole load fail.
        return false;
    }
    return true;
}

// Replaces `keys` and leaves `setting` as it is: the values take effect with the next
// LoadDSPSetting, for the keys its text does not give. The empty Revision yields no number when
// scanned, so the revision then stays unchanged.
void KelvoraSpeakerSetting::clear()
{
    keys = {
        {"Revision", ""},
        {"Trim", "0"},
        {"Polarity", "0"},
        {"Compressor", "1,1/2.0,0 dB,5 ms,250 ms"},
        {"Limiter", "1,0 dB,100 ms,0 ms"},
        {"Limiter2", "1,40 dB,100 ms,0 ms"},
        {"XOver", "OFF,20 Hz,OFF,20000 Hz"},
        {"Delay", "1,0 ms"},
        {"Description", "linear"},
        {"Eq1", "1,PEQ,6 dB,20 Hz,0 dB,0.707"},
        {"Eq2", "1,PEQ,6 dB,62.5 Hz,0 dB,0.707"},
        {"Eq3", "1,PEQ,6 dB,250 Hz,0 dB,0.707"},
        {"Eq4", "1,PEQ,6 dB,1000 Hz,0 dB,0.707"},
        {"Eq5", "1,PEQ,6 dB,4000 Hz,0 dB,0.707"},
        {"Eq6", "1,PEQ,6 dB,16000 Hz,0 dB,0.707"},
        {"SpeakerProtection", "0.1,50000,0.1,50000,20,2,552,0,0,10000,10000,1,1"},
    };
}

// Returns the whole setting by value, so changes to the result do not reach this object.
SpeakerSetting KelvoraSpeakerSetting::speakersetting() const { return setting; }

// Gives the spk contents as they were loaded; the result is true even when there are none.
bool KelvoraSpeakerSetting::getSpeakerFile(std::string& out) const
{
    out = speakerFile;
    return true;
}

std::uint32_t KelvoraSpeakerSetting::revision() const { return setting.revision; }
float KelvoraSpeakerSetting::trim() const { return setting.trim; }
std::string KelvoraSpeakerSetting::polarity() const { return setting.polarity ? "INVERT" : "NORMAL"; }
bool KelvoraSpeakerSetting::limiterbypass() const { return setting.limiter.bypass; }
float KelvoraSpeakerSetting::limiterthreshold() const { return setting.limiter.threshold; }
float KelvoraSpeakerSetting::limiterattack() const { return setting.limiter.attack; }
float KelvoraSpeakerSetting::limiterrelease() const { return setting.limiter.release; }
XOVERTYPE KelvoraSpeakerSetting::xoverhipasstype() const { return setting.xoverhipass.type; }
std::string KelvoraSpeakerSetting::xoverhipasstypename() const
{
    return nameOf(kXOverTypes, setting.xoverhipass.type, "unkown xovertype");
}
double KelvoraSpeakerSetting::xoverhipassfreq() const { return setting.xoverhipass.frequency; }
XOVERTYPE KelvoraSpeakerSetting::xoverlopasstype() const { return setting.xoverlopass.type; }
std::string KelvoraSpeakerSetting::xoverlopasstypename() const
{
    return nameOf(kXOverTypes, setting.xoverlopass.type, "unkown xovertype");
}
double KelvoraSpeakerSetting::xoverlopassfreq() const { return setting.xoverlopass.frequency; }
bool KelvoraSpeakerSetting::delaybypass() const { return setting.delay.bypass; }
float KelvoraSpeakerSetting::delayvalue() const { return setting.delay.value; }
DELAYUNIT KelvoraSpeakerSetting::delayunit() const { return setting.delay.unit; }
std::string KelvoraSpeakerSetting::delayunitname() const
{
    return nameOf(kDelayUnits, setting.delay.unit, "unkown delayunit");
}
std::string KelvoraSpeakerSetting::description() const { return setting.description; }

// The band getters below take 0 to 5 and do not check the index; index 0 is the band called Eq1 in
// the text.
int KelvoraSpeakerSetting::eqCount() const { return 6; }
bool KelvoraSpeakerSetting::eqbypass(int i) const { return setting.eq[static_cast<std::size_t>(i)].bypass; }
EQTYPE KelvoraSpeakerSetting::eqtype(int i) const { return setting.eq[static_cast<std::size_t>(i)].type; }
std::string KelvoraSpeakerSetting::eqtypestring(int i) const
{
    return nameOf(kEqTypes, eqtype(i), "unkown eqtype");
}
double KelvoraSpeakerSetting::eqfreq(int i) const { return setting.eq[static_cast<std::size_t>(i)].frequency; }
double KelvoraSpeakerSetting::eqgain(int i) const { return setting.eq[static_cast<std::size_t>(i)].gain; }
double KelvoraSpeakerSetting::eqquality(int i) const { return setting.eq[static_cast<std::size_t>(i)].quality; }
SLOPETYPE KelvoraSpeakerSetting::eqslope(int i) const { return setting.eq[static_cast<std::size_t>(i)].slope; }
std::string KelvoraSpeakerSetting::eqslopestring(int i) const
{
    return nameOf(kSlopes, eqslope(i), "unkown eqslope");
}

// The filter getters read the first element, which the constructor and each file load provide.
bool KelvoraSpeakerSetting::firbypass() const { return setting.firs[0].bypass; }
FIRTYPE KelvoraSpeakerSetting::firtype() const { return setting.firs[0].type; }
// Orders accepted by FIR_ReadFromMemory end at 65534, so they survive the narrowing to 16 bits.
std::uint16_t KelvoraSpeakerSetting::firorder() const { return static_cast<std::uint16_t>(setting.firs[0].order); }
float KelvoraSpeakerSetting::firfs() const { return setting.firs[0].fs; }
float KelvoraSpeakerSetting::firfhp() const { return setting.firs[0].fhp; }
float KelvoraSpeakerSetting::firflp() const { return setting.firs[0].flp; }
float KelvoraSpeakerSetting::firslope() const { return setting.firs[0].slope; }
std::string KelvoraSpeakerSetting::firheader() const { return setting.firs[0].header; }
std::vector<double> KelvoraSpeakerSetting::fircoef() const { return setting.firs[0].coefficients; }
// Builds the scrambled text anew from the present filter instead of returning the loaded one. It
// is empty when the filter does not fit the text form.
std::string KelvoraSpeakerSetting::firdata() const
{
    std::string data;
    FIR_WriteToMemory(data, setting.firs[0]);
    return data;
}

bool KelvoraSpeakerSetting::speakerprotectionbypass() const { return setting.speakerprotection.bypass; }
float KelvoraSpeakerSetting::speakerprotectionrvc() const { return setting.speakerprotection.rvc; }
float KelvoraSpeakerSetting::speakerprotectioncvc() const { return setting.speakerprotection.cvc; }
float KelvoraSpeakerSetting::speakerprotectionrm() const { return setting.speakerprotection.rm; }
float KelvoraSpeakerSetting::speakerprotectioncm() const { return setting.speakerprotection.cm; }
float KelvoraSpeakerSetting::speakerprotectionz() const { return setting.speakerprotection.z; }
float KelvoraSpeakerSetting::speakerprotectionbrms() const { return setting.speakerprotection.brms; }
std::uint32_t KelvoraSpeakerSetting::speakerprotectiontmax() const { return setting.speakerprotection.tmax; }
std::uint32_t KelvoraSpeakerSetting::speakerprotectiontwall() const { return setting.speakerprotection.twall; }
std::uint32_t KelvoraSpeakerSetting::speakerprotectiontknee() const { return setting.speakerprotection.tknee; }
std::uint32_t KelvoraSpeakerSetting::speakerprotectionctime() const { return setting.speakerprotection.ctime; }
std::uint32_t KelvoraSpeakerSetting::speakerprotectionatime() const { return setting.speakerprotection.atime; }
std::uint32_t KelvoraSpeakerSetting::speakerprotectionrtime() const { return setting.speakerprotection.rtime; }

// These four compare exactly, unlike the loading path: "bessel12" in a file selects the Bessel
// filter, but here it falls back to XOVER_THRU. The caller cannot tell a fallback from a name that
// really has that value.
XOVERTYPE to_xovertype(const std::string& name) { return lookupExact(kXOverTypes, name, XOVER_THRU); }
EQTYPE to_eqtype(const std::string& name) { return lookupExact(kEqTypes, name, EQ_PEQ); }
SLOPETYPE to_eqslope(const std::string& name) { return lookupExact(kSlopes, name, SLOPE_NULL_SLOPE); }
DELAYUNIT to_delayunit(const std::string& name) { return lookupExact(kDelayUnits, name, MS); }

} // namespace quibel::devices::common::legacy_dsp
