// The speaker-setting readers (archive from a file and from memory, the DSP setting text,
// the FIR entry, the speaker entry) and every getter after them. What must hold: the file
// and memory readers agree on the same bytes, result and every value; every getter answers
// after any load, failed or not.

#include "FuzzSupport.h"

#include <quibeldevices-common/FirFile.h>
#include <quibeldevices-common/KelvoraSpeakerSetting.h>
#include <quibeldevices-common/SpeakerSettingFixtures.h>

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>

#include <sstream>

using namespace vesk::fuzz;
using namespace quibel::devices::common::legacy_dsp;

namespace {

#define SPEAKER_SETTING_GETTERS(X)                                                                               \
    X(revision) X(trim) X(polarity) X(limiterbypass) X(limiterthreshold) X(limiterattack) X(limiterrelease)      \
    X(xoverhipasstype) X(xoverhipasstypename) X(xoverhipassfreq) X(xoverlopasstype) X(xoverlopasstypename)       \
    X(xoverlopassfreq) X(delaybypass) X(delayvalue) X(delayunit) X(delayunitname) X(description) X(eqCount)      \
    X(firbypass) X(firtype) X(firorder) X(firfs) X(firfhp) X(firflp) X(firslope) X(firheader) X(firdata)         \
    X(speakerprotectionbypass) X(speakerprotectionrvc) X(speakerprotectioncvc) X(speakerprotectionrm)           \
    X(speakerprotectioncm) X(speakerprotectionz) X(speakerprotectionbrms) X(speakerprotectiontmax)              \
    X(speakerprotectiontwall) X(speakerprotectiontknee) X(speakerprotectionctime) X(speakerprotectionatime)     \
    X(speakerprotectionrtime)

#define SPEAKER_SETTING_BAND_GETTERS(X)                                                                          \
    X(eqbypass) X(eqtype) X(eqtypestring) X(eqfreq) X(eqgain) X(eqquality) X(eqslope) X(eqslopestring)

// Floats as hex, so that NaN and the sign of zero compare too.
void put(std::ostream& out, double value) { out << std::hexfloat << value << ';'; }
void put(std::ostream& out, float value) { put(out, static_cast<double>(value)); }
void put(std::ostream& out, const std::string& value) { out << value.size() << ':' << value << ';'; }
template <typename T>
void put(std::ostream& out, T value) { out << static_cast<long long>(value) << ';'; }

// Every value the getters give, in one text.
std::string everyValue(const KelvoraSpeakerSetting& s)
{
    std::ostringstream out;
#define PUT_VALUE(getter) put(out, s.getter());
    SPEAKER_SETTING_GETTERS(PUT_VALUE)
#undef PUT_VALUE
    for (int band = 0; band < 6; ++band) {
#define PUT_BAND_VALUE(getter) put(out, s.getter(band));
        SPEAKER_SETTING_BAND_GETTERS(PUT_BAND_VALUE)
#undef PUT_BAND_VALUE
    }
    for (const double tap : s.fircoef())
        put(out, tap);
    std::string speaker;
    out << s.getSpeakerFile(speaker) << ';';
    put(out, speaker);
    return out.str();
}

} // namespace

VESK_FUZZ_TARGET(speaker_setting)
{
    static const std::string path = freshFolder("speaker-setting") + "/Cabinet 12.sps";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    writeFile(path, bytes);

    KelvoraSpeakerSetting fromFile;
    const bool fileLoaded = fromFile.LoadSpeakerSettingFromFile(path);
    KelvoraSpeakerSetting fromBuffer;
    const bool bufferLoaded = fromBuffer.LoadSpeakerSettingFromBuffer(bytes);
    VESK_FUZZ_CHECK(fileLoaded == bufferLoaded, "the file and memory readers disagree on the same bytes");
    VESK_FUZZ_CHECK(everyValue(fromFile) == everyValue(fromBuffer), "the file and memory readers read different values");

    for (bool (KelvoraSpeakerSetting::*reader)(const std::string&) :
         {&KelvoraSpeakerSetting::LoadDSPSetting, &KelvoraSpeakerSetting::LoadFirFile,
          &KelvoraSpeakerSetting::LoadSpeakerFile}) {
        KelvoraSpeakerSetting setting;
        (setting.*reader)(bytes);
        everyValue(setting);
    }
    return 0;
}

namespace {

std::string archive(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::ostringstream out;
    Poco::Zip::Compress zip(out, true);
    for (const auto& [name, content] : entries) {
        std::istringstream in(content);
        zip.addFile(in, Poco::DateTime(2026, 1, 1), Poco::Path(name, Poco::Path::PATH_UNIX));
    }
    zip.close();
    return out.str();
}

} // namespace

VESK_FUZZ_SEEDS(speaker_setting)
{
    // The design software's setting text has no writer here; this one lists every key.
    const std::string dsp =
        "[Speaker]\r\n"
        "; every key once\r\n"
        "Setting*Revision=7\r\n"
        "Trim=-2.5\r\n"
        "Polarity=1\r\n"
        "Compressor=1,1/2.0,0 dB,5 ms,250 ms\r\n"
        "Limiter2=0,10 dB,50 ms,2 ms\r\n"
        "XOver=BUTTER12,80 Hz,LINKWZ24,12000 Hz\r\n"
        "Delay=0,1.5 samples\r\n"
        "Description=Cabinet 12\r\n"
        "Eq0=1,PEQ,0 dB,1000 Hz, 0 dB,1.0\r\n"
        "Eq2=0,HISHELV,12 dB,8000 Hz, -3 dB,0.9\r\n"
        "SpeakerProtection=0.2,40000,0.3,30000,8,4,100,1,2,300,400,5,0\r\n"
        "Fir.Bypass=1\r\n"
        "Fir.CoeffFile=cab.gkf\r\n";
    quibel::common::Fir lowPass(false, 32, quibel::common::FIR_M_LOWPASS, "Sub 18 low-pass", 80, 30, 120, 48000);
    for (std::size_t i = 0; i < lowPass.coefficients.size(); ++i)
        lowPass.coefficients[i] = 0.5 / static_cast<double>(i + 1);
    std::string fir;
    FIR_WriteToMemory(fir, lowPass);
    return {
        {"dsp-text", dsp},
        {"archive", archive({{"cab.sps", dsp}, {"cab.gkf", fir}, {"cab.spk", "speaker data"}})},
        {"archive-without-setting", archive({{"cab.gkf", fir}, {"notes.txt", "x"}})},
        {"archive-in-folder", archive({{"speaker/cab.sps", dsp}})},
    };
}

// Nameless entries (they once made the reader abort) and entries that inflate past the
// reader's bound, also behind headers that understate them.
VESK_FUZZ_REGRESSIONS(speaker_setting)
{
    return {
        {"unnamed-entry-before-a-setting", speakersettingfixture::unnamedEntryBeforeASetting()},
        {"only-an-unnamed-entry", speakersettingfixture::onlyAnUnnamedEntry()},
        {"oversized-entry", speakersettingfixture::oversizedEntry()},
        {"understated-entry", speakersettingfixture::understatedEntry()},
    };
}
