/*
 * Checks loading speaker settings from zip archives, from plain text files and from buffers in
 * memory into KelvoraSpeakerSetting. An archive entry is chosen by its extension: gkf holds the
 * scrambled filter text, sps the key=value settings and spk the speaker data. Input that does not
 * open as an archive is tried as settings text, with a warning in the log. Text from either route
 * ends up as keys that are applied in sorted order to the current setting, so a load that fails
 * midway can leave part of it changed. The getters and speakersetting() then show the result.
 */
#include <quibeldevices-common/KelvoraSpeakerSetting.h>

#include <quibeldevices-common/FirConversion.h>
#include <quibeldevices-common/FirFile.h>

#include "TempDir.h"

#include <quibeldevices-common/SpeakerSettingFixtures.h>

#include <quibelcommon-log/LogCapture.h>

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>

#include <boost/uuid/uuid_io.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <utility>
#include <vector>

using namespace quibel::common;
using namespace quibel::devices::common::legacy_dsp;

namespace {

using quibel::common::log::test::LogCapture;

using Entries = std::vector<std::pair<std::string, std::string>>;

// Builds a real archive on disk from name and content pairs, in the order given, and returns its
// path. The stream is closed when the function returns, so the caller finds the complete file.
std::string writeArchive(const TempDir& dir, const std::string& name, const Entries& entries)
{
    const std::string path = dir.file(name);
    std::ofstream out(path, std::ios::binary);
    // The second argument tells Compress that the output stream can seek, which holds for a file.
    Poco::Zip::Compress zip(out, true);
    for (const auto& [entryName, content] : entries) {
        std::istringstream in(content);
        // Entry names are parsed as Unix paths, so they do not depend on the platform the test
        // runs on.
        zip.addFile(in, Poco::DateTime(), Poco::Path(entryName, Poco::Path::PATH_UNIX));
    }
    // Writes the central directory at the end of the archive, which readers need to find the
    // entries.
    zip.close();
    return path;
}

Fir designedFir()
{
    // Slope 80, fhp 30 and flp 120 are all different, so a getter returning the wrong one is
    // caught.
    Fir fir(false, 512, FIR_M_LOWPASS, "Sub 18 low-pass", 80, 30, 120, 48000);
    for (std::size_t i = 0; i < fir.coefficients.size(); ++i)
        fir.coefficients[i] = 0.5 / static_cast<double>(i + 1);
    return fir;
}

std::string firText(const Fir& fir)
{
    std::string text;
    FIR_WriteToMemory(text, fir);
    return text;
}

// Exercises the line syntax as well as the values: CRLF endings, a section line, a comment and a
// "Setting*" prefix that is dropped from the key. Limiter2 lists threshold, release and attack in
// that order, while the Limiter struct puts attack before release.
const char* const kDspText =
    "[Speaker]\r\n"
    "; written by hand for the test\r\n"
    "Setting*Revision=7\r\n"
    "Trim=-2.5\r\n"
    "Polarity=1\r\n"
    "Compressor=1,1/2.0,0 dB,5 ms,250 ms\r\n"
    "Limiter2=0,10 dB,50 ms,2 ms\r\n"
    "XOver=BUTTER12,80 Hz,LINKWZ24,12000 Hz\r\n"
    "Delay=0,1.5 samples\r\n"
    "Description=Cabinet 12\r\n"
    "Eq2=0,HISHELV,12 dB,8000 Hz, -3 dB,0.9\r\n"
    "SpeakerProtection=0.2,40000,0.3,30000,8,4,100,1,2,300,400,5,0\r\n"
    "Fir.Bypass=1\r\n"
    "Fir.CoeffFile=cab.gkf\r\n";

// The fixed id a setting has once keys have been applied, even if the load then fails. Before that
// the id is nil.
const char* const kLoadedUuid = "00000000-0000-0000-0000-000000000001";

// Shared by the archive and plain text tests, so it leaves out the filter's data, which a text
// file does not bring along. Bands count from 1 in the text but from 0 in the getters: Eq2 is
// eqbypass(1).
void expectDspTextApplied(const KelvoraSpeakerSetting& r)
{
    EXPECT_EQ(r.revision(), 7u);
    EXPECT_EQ(r.trim(), -2.5f);
    EXPECT_EQ(r.polarity(), "INVERT");
    EXPECT_FALSE(r.limiterbypass());
    EXPECT_EQ(r.limiterthreshold(), 10.0f);
    EXPECT_EQ(r.limiterrelease(), 50.0f);
    EXPECT_EQ(r.limiterattack(), 2.0f);
    EXPECT_EQ(r.xoverhipasstype(), XOVER_BUTTERWORTH_TWELVE_DB);
    EXPECT_EQ(r.xoverhipasstypename(), "BUTTER12");
    EXPECT_EQ(r.xoverhipassfreq(), 80.0);
    EXPECT_EQ(r.xoverlopasstype(), XOVER_LINKWITZ_TWENTYFOUR_DB);
    EXPECT_EQ(r.xoverlopassfreq(), 12000.0);
    EXPECT_FALSE(r.delaybypass());
    EXPECT_EQ(r.delayvalue(), 1.5f);
    EXPECT_EQ(r.delayunit(), SAMPLES);
    EXPECT_EQ(r.delayunitname(), "samples");
    EXPECT_EQ(r.description(), "Cabinet 12");
    EXPECT_FALSE(r.eqbypass(1));
    EXPECT_EQ(r.eqtype(1), EQ_HISHELV);
    EXPECT_EQ(r.eqtypestring(1), "HISHELV");
    EXPECT_EQ(r.eqslope(1), SLOPE_TWELVE_DB_SLOPE);
    EXPECT_EQ(r.eqslopestring(1), "12 dB");
    EXPECT_EQ(r.eqfreq(1), 8000.0);
    EXPECT_EQ(r.eqgain(1), -3.0);
    EXPECT_EQ(r.eqquality(1), 0.9);
    EXPECT_EQ(r.eqfreq(0), 50.0) << "bands without a line keep their values";
    EXPECT_EQ(r.speakerprotectionrvc(), 0.2f);
    EXPECT_EQ(r.speakerprotectioncvc(), 40000.0f);
    EXPECT_EQ(r.speakerprotectionrm(), 0.3f);
    EXPECT_EQ(r.speakerprotectioncm(), 30000.0f);
    EXPECT_EQ(r.speakerprotectionz(), 8.0f);
    EXPECT_EQ(r.speakerprotectionbrms(), 4.0f);
    EXPECT_EQ(r.speakerprotectiontmax(), 100u);
    EXPECT_EQ(r.speakerprotectiontwall(), 1u);
    EXPECT_EQ(r.speakerprotectiontknee(), 2u);
    EXPECT_EQ(r.speakerprotectionctime(), 300u);
    EXPECT_EQ(r.speakerprotectionatime(), 400u);
    EXPECT_EQ(r.speakerprotectionrtime(), 5u);
    EXPECT_FALSE(r.speakerprotectionbypass());
    EXPECT_TRUE(r.firbypass());
    EXPECT_EQ(boost::uuids::to_string(r.speakersetting().uuid), kLoadedUuid);
}

} // namespace

TEST(KelvoraSpeakerSetting, FreshReaderHoldsTheNeutralSetting)
{
    const KelvoraSpeakerSetting r;
    const SpeakerSetting s = r.speakersetting();
    // The fields are bypass, threshold, attack and release, so the fresh limiter is bypassed at 21
    // with a release of 100.
    EXPECT_EQ(s.limiter, (Limiter{true, 21.0f, 0.0f, 100.0f}));
    EXPECT_EQ(s.delay, (Delay{false, 0.0f, MS}));
    const double frequencies[] = {50, 100, 500, 1000, 5000, 16000};
    for (int i = 0; i < r.eqCount(); ++i)
        EXPECT_EQ(s.eq[static_cast<std::size_t>(i)],
                  ParametricEq(false, EQ_PEQ, frequencies[i], 0.0, 0.707, SLOPE_SIX_DB_SLOPE))
            << i;
    EXPECT_EQ(s.xoverlopass, XOver(XOVER_THRU, 20000.0));
    EXPECT_EQ(s.description, "linear");
    EXPECT_TRUE(s.uuid.is_nil());
    ASSERT_EQ(s.firs.size(), 1u);
    EXPECT_EQ(s.firs[0], defaultFir());
    EXPECT_EQ(r.polarity(), "NORMAL");
    EXPECT_EQ(r.firorder(), 512);
    EXPECT_EQ(r.firheader(), "Kelvora FIR-Filter=Thru");
}

TEST(KelvoraSpeakerSetting, ArchiveWithAllThreeEntriesLoads)
{
    TempDir dir;
    const Fir fir = designedFir();
    // The filter comes before the settings in the archive, and the fourth entry has an extension
    // the reader does not use, which must not make the load fail.
    const std::string path = writeArchive(
        dir, "cab.zip", {{"cab.gkf", firText(fir)}, {"cab.sps", kDspText}, {"cab.spk", "speaker data"}, {"notes.txt", "x"}});

    KelvoraSpeakerSetting r;
    LogCapture log;
    ASSERT_TRUE(r.LoadSpeakerSettingFromFile(path));
    expectDspTextApplied(r);
    EXPECT_EQ(r.firtype(), FIR_M_LOWPASS);
    EXPECT_EQ(r.firorder(), 512);
    EXPECT_EQ(r.firfhp(), 30.0f);
    EXPECT_EQ(r.firflp(), 120.0f);
    EXPECT_EQ(r.firslope(), 80.0f);
    EXPECT_EQ(r.firfs(), 48000.0f);
    // The header keeps its full field width: 15 characters of text followed by 26 NULs.
    EXPECT_EQ(r.firheader(), std::string("Sub 18 low-pass") + std::string(41 - 15, '\0'));
    EXPECT_EQ(r.fircoef(), fir.coefficients);
    std::string speaker;
    EXPECT_TRUE(r.getSpeakerFile(speaker));
    EXPECT_EQ(speaker, "speaker data");
    // A clean archive load logs nothing, so the warning in the fallback test really points to the
    // fallback.
    EXPECT_TRUE(log.records().empty());

    // The same bytes handed over in memory.
    KelvoraSpeakerSetting fromBuffer;
    ASSERT_TRUE(fromBuffer.LoadSpeakerSettingFromBuffer(readFile(path)));
    // Comparing whole settings works because loading gives a fixed id and not a random one.
    EXPECT_EQ(fromBuffer.speakersetting(), r.speakersetting());
    EXPECT_EQ(fromBuffer.fircoef(), fir.coefficients);
}

TEST(KelvoraSpeakerSetting, FirDataIsTheScrambledTextOfTheFilter)
{
    TempDir dir;
    KelvoraSpeakerSetting r;
    ASSERT_TRUE(r.LoadSpeakerSettingFromFile(
        writeArchive(dir, "a.zip", {{"a.gkf", firText(designedFir())}, {"a.sps", "Trim=1"}})));
    Fir back = defaultFir();
    // firdata() has to be in the format that FIR_ReadFromMemory accepts, which gives 1 on success.
    ASSERT_EQ(FIR_ReadFromMemory(r.firdata(), back), 1);
    EXPECT_EQ(back.coefficients, r.fircoef());
    EXPECT_EQ(back.header, r.firheader());
}

TEST(KelvoraSpeakerSetting, PlainTextFileLoadsThroughTheFallbackWithOneWarning)
{
    TempDir dir;
    const std::string path = dir.write("cab.sps", kDspText);
    KelvoraSpeakerSetting r;
    LogCapture log;
    ASSERT_TRUE(r.LoadSpeakerSettingFromFile(path));
    expectDspTextApplied(r);
    const auto records = log.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, quibel::common::log::WARNING);
    const std::string& line = records[0].second;
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // The message is then compared at the end of the line, which leaves room for other text
    // between the two.
    EXPECT_EQ(line.rfind("[quibel::devices::common::legacy_dsp::KelvoraSpeakerSetting::LoadSpeakerSettingFromFile] ", 0), 0u)
        << line;
    const std::string text = "can not open speakersettingfile as a zip archive, try to open it as a textfile";
    EXPECT_EQ(line.substr(line.size() - text.size()), text);
}

TEST(KelvoraSpeakerSetting, ArchivesThatDoNotLoad)
{
    TempDir dir;
    std::string brokenFir = firText(designedFir());
    // 100 bytes cannot even hold the 143 bytes of value line and header, so the filter is refused,
    // and that fails the load although the settings beside it are good.
    brokenFir.resize(100);
    struct Case {
        const char* name;
        Entries entries;
    };
    // An archive needs an sps entry with at least one key. "a.SPS" does not count as one, so that
    // archive fails just like the one without settings.
    const Case cases[] = {
        {"no sps entry, FIR read", {{"a.gkf", firText(designedFir())}, {"a.spk", "s"}}},
        {"FIR entry unreadable", {{"a.gkf", brokenFir}, {"a.sps", "Trim=1"}}},
        {"unknown key", {{"a.sps", "Trim=1\nLoudness=3"}}},
        {"sps without keys", {{"a.sps", "; nothing\n\n"}}},
        {"extension is case-sensitive", {{"a.SPS", "Trim=1"}}},
        {"description of more than 4 KiB", {{"a.sps", "Trim=1\nDescription=" + std::string(4097, 'd')}}},
    };
    for (const auto& c : cases) {
        KelvoraSpeakerSetting r;
        EXPECT_FALSE(r.LoadSpeakerSettingFromFile(writeArchive(dir, "bad.zip", c.entries))) << c.name;
    }

    KelvoraSpeakerSetting r;
    EXPECT_FALSE(r.LoadSpeakerSettingFromFile(dir.file("missing.zip")));
    // 4096 characters are accepted and 4097, as in the table above, are refused.
    EXPECT_TRUE(r.LoadSpeakerSettingFromFile(
        writeArchive(dir, "good.zip", {{"a.sps", "Trim=1\nDescription=" + std::string(4096, 'd')}})))
        << "a description at the bound";
}

TEST(KelvoraSpeakerSetting, NamelessEntriesAreSkipped)
{
    KelvoraSpeakerSetting r;
    // The fixture puts an entry without a name in front of a good one; the reader has to pass over
    // it and go on instead of giving up.
    ASSERT_TRUE(r.LoadSpeakerSettingFromBuffer(speakersettingfixture::unnamedEntryBeforeASetting()));
    EXPECT_EQ(r.trim(), 1.0f) << "only the named entry applies";

    KelvoraSpeakerSetting nothing;
    LogCapture log;
    EXPECT_FALSE(nothing.LoadSpeakerSettingFromBuffer(speakersettingfixture::onlyAnUnnamedEntry()));
    // The trim keeps its fresh value, so nothing from the nameless entry was applied.
    EXPECT_EQ(nothing.trim(), 0.0f);
    EXPECT_NE(log.waitFor("no speaker setting (sps entry) in the speakersettingfile"), "");
}

TEST(KelvoraSpeakerSetting, EntriesInflatingPastTheBoundAreRefused)
{
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The two archives need separate checks: one states a size beyond the bound, the other states
    // a small size and then unpacks to more. Trusting the stated size would let the second
    // through.
    const Case cases[] = {
        {"declared past the bound", speakersettingfixture::oversizedEntry()},
        {"inflating past its declared size", speakersettingfixture::understatedEntry()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 1u << 20 is 1 MiB, so the size of the archive itself says nothing about how far it
        // unpacks.
        EXPECT_LT(c.bytes.size(), 1u << 20) << "a small archive";
        KelvoraSpeakerSetting r;
        LogCapture log;
        EXPECT_FALSE(r.LoadSpeakerSettingFromBuffer(c.bytes));
        EXPECT_NE(log.waitFor("entry cab.sps of the speakersettingfile unpacks to more than 64 MiB"), "");
    }
}

TEST(KelvoraSpeakerSetting, DamagedOrEmptyArchivesFallBackToText)
{
    TempDir dir;
    std::string archive = readFile(writeArchive(dir, "a.zip", {{"a.sps", std::string(kDspText)}}));
    struct Case {
        const char* name;
        std::string bytes;
    };
    // 20 bytes end inside the first local header, which is 30 bytes long before the name. The
    // second case is a complete 22-byte end record, 4 signature bytes and 18 zeros, which
    // describes an archive with no entries.
    const Case cases[] = {
        {"truncated", archive.substr(0, 20)},
        {"only the end record", std::string("PK\x05\x06", 4) + std::string(18, '\0')},
        {"empty file", ""},
    };
    for (const auto& c : cases) {
        KelvoraSpeakerSetting r;
        LogCapture log;
        EXPECT_FALSE(r.LoadSpeakerSettingFromBuffer(c.bytes)) << c.name;
        const auto records = log.records();
        // Just the fallback warning is expected: the text attempt that follows finds no keys and
        // fails without a message of its own.
        ASSERT_EQ(records.size(), 1u) << c.name;
        EXPECT_EQ(records[0].first, quibel::common::log::WARNING) << c.name;
    }
}

TEST(KelvoraSpeakerSetting, LimiterKeys)
{
    struct Case {
        const char* text;
        Limiter expected;
    };
    // A Limiter threshold is counted from 56, so 0 dB gives 56 and -6.5 dB gives 49.5, while
    // Limiter2 gives the threshold directly. Limiter2 wins when both are present. "Limiter2=0"
    // sets the bypass alone and leaves 21, 0 and 100 from the fresh setting.
    const Case cases[] = {
        {"Limiter=1,0 dB,100 ms,0 ms\nLimiter2=1,10 dB,50 ms,2 ms", {true, 10, 2, 50}},
        {"Limiter=1,0 dB,100 ms,0 ms", {true, 56, 0, 100}},
        {"Limiter=0,-6.5 dB,20 ms,3 ms", {false, 49.5f, 3, 20}},
        {"Limiter2=0", {false, 21, 0, 100}},
    };
    for (const auto& c : cases) {
        KelvoraSpeakerSetting r;
        ASSERT_TRUE(r.LoadDSPSetting(c.text)) << c.text;
        EXPECT_EQ(r.speakersetting().limiter, c.expected) << c.text;
    }
}

TEST(KelvoraSpeakerSetting, CrossoverDelayAndBandFields)
{
    // Each case starts from this setting and changes just what its text should change, so the full
    // comparison also catches values altered by accident.
    const SpeakerSetting neutral = KelvoraSpeakerSetting().speakersetting();
    struct Case {
        const char* text;
        std::function<void(SpeakerSetting&)> expect;
    };
    // Missing or unknown fields leave values alone without failing the load: a lone BUTTER12
    // changes nothing, "3 parsecs" sets 3 and keeps the unit, and Eq0 and Eq7 are ignored because
    // the bands run from 1 to 6. A filter name that is too long discards its whole XOver line.
    // Names in the text may be in either case, unlike in the to_... lookups. Of two equal keys the
    // later one counts, and a description keeps its commas.
    const Case cases[] = {
        {"XOver=butter12,80 Hz,OFF,200 Hz",
         [](SpeakerSetting& s) {
             s.xoverhipass = {XOVER_BUTTERWORTH_TWELVE_DB, 80};
             s.xoverlopass = {XOVER_THRU, 200};
         }},
        {"XOver=BUTTER12", [](SpeakerSetting&) {}},
        {"XOver=BUTTER12,90 Hz", [](SpeakerSetting& s) { s.xoverhipass.frequency = 90; }},
        {"XOver=NOSUCHTYPE,90 Hz,LINKWZ12,300 Hz",
         [](SpeakerSetting& s) {
             s.xoverhipass.frequency = 90;
             s.xoverlopass = {XOVER_LINKWITZ_TWELVE_DB, 300};
         }},
        {"XOver=AVERYLONGFILTERNAME,90 Hz,LINKWZ12,300 Hz", [](SpeakerSetting&) {}}, // name too long: refused
        {"Eq3=0,LOSHELV,12 dB,100 Hz, 3 dB,0.5",
         [](SpeakerSetting& s) { s.eq[2] = {false, EQ_LOSHELV, 100, 3, 0.5, SLOPE_TWELVE_DB_SLOPE}; }},
        {"Eq6=1,peq", [](SpeakerSetting& s) { s.eq[5].bypass = true; }},
        {"Eq7=0,LOSHELV,12 dB,100 Hz, 3 dB,0.5\nEq0=0,LOSHELV,12 dB,100 Hz, 3 dB,0.5", [](SpeakerSetting&) {}},
        {"Delay=1,2.5 ms", [](SpeakerSetting& s) { s.delay = {true, 2.5f, MS}; }},
        {"Delay=0,30 CM", [](SpeakerSetting& s) { s.delay = {false, 30, CM}; }},
        {"Delay=0,3", [](SpeakerSetting& s) { s.delay.value = 3; }},
        {"Delay=0,3 parsecs", [](SpeakerSetting& s) { s.delay.value = 3; }},
        {"Speaker*Trim=1.5\n# Trim=9\n;Trim=8", [](SpeakerSetting& s) { s.trim = 1.5f; }},
        {"Polarity=0\nPolarity=1", [](SpeakerSetting& s) { s.polarity = true; }},
        {"Description=Two words, and a comma", [](SpeakerSetting& s) { s.description = "Two words, and a comma"; }},
    };
    for (const auto& c : cases) {
        KelvoraSpeakerSetting r;
        ASSERT_TRUE(r.LoadDSPSetting(c.text)) << c.text;
        SpeakerSetting expected = neutral;
        c.expect(expected);
        // The neutral setting has a nil id, so the loaded one is copied over here and checked on
        // its own below.
        expected.uuid = r.speakersetting().uuid;
        EXPECT_EQ(r.speakersetting(), expected) << c.text;
        EXPECT_EQ(boost::uuids::to_string(r.speakersetting().uuid), kLoadedUuid) << c.text;
    }
}

TEST(KelvoraSpeakerSetting, UnknownKeyStopsTheLoadAfterEarlierKeys)
{
    KelvoraSpeakerSetting r;
    // "Delay" sorts before "Loudness", "Trim" after it.
    EXPECT_FALSE(r.LoadDSPSetting("Trim=4\nLoudness=1\nDelay=0,7 ms"));
    // The delay was applied before the unknown key was reached and is not rolled back, so a caller
    // that gets false may hold a partly changed setting.
    EXPECT_EQ(r.delayvalue(), 7.0f);
    EXPECT_EQ(r.trim(), 0.0f);
    EXPECT_EQ(boost::uuids::to_string(r.speakersetting().uuid), kLoadedUuid);

    KelvoraSpeakerSetting empty;
    // Lines without a value or without a key are dropped, which leaves no keys at all. The load
    // then fails before touching the setting, and the id stays nil.
    EXPECT_FALSE(empty.LoadDSPSetting("\n;only comments\nNoValue=\n=novalue\n"));
    EXPECT_TRUE(empty.speakersetting().uuid.is_nil());
}

TEST(KelvoraSpeakerSetting, ClearedKeysApplyTheDesignSoftwareDefaults)
{
    KelvoraSpeakerSetting r;
    // clear() fills the key table with defaults, and the next load applies them together with its
    // own keys. Without it a load changes just what its text names, as the limiter cases show.
    r.clear();
    ASSERT_TRUE(r.LoadDSPSetting("Trim=3"));
    const SpeakerSetting s = r.speakersetting();
    EXPECT_EQ(s.trim, 3.0f);
    EXPECT_EQ(s.revision, 0u);
    EXPECT_EQ(s.limiter, (Limiter{true, 40, 0, 100})) << "Limiter2 overrides Limiter";
    EXPECT_EQ(s.xoverlopass, XOver(XOVER_THRU, 20000));
    // The defaults are not the same as the fresh setting: the delay and the bands are bypassed
    // here, and five of the six band frequencies differ.
    EXPECT_EQ(s.delay, (Delay{true, 0, MS}));
    const double frequencies[] = {20, 62.5, 250, 1000, 4000, 16000};
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(s.eq[i], ParametricEq(true, EQ_PEQ, frequencies[i], 0, 0.707, SLOPE_SIX_DB_SLOPE)) << i;
    EXPECT_EQ(s.speakerprotection, (ThermoLimiter{true, 0.1f, 50000, 0.1f, 50000, 20, 2, 10000, 10000, 1, 552, 0, 0}));

    // Keys stay from one load to the next.
    ASSERT_TRUE(r.LoadDSPSetting("Eq1=0"));
    // The second text names Eq1 alone, so the trim of 3 must have survived from the load before.
    EXPECT_EQ(r.trim(), 3.0f);
    EXPECT_FALSE(r.eqbypass(0));
}

TEST(KelvoraSpeakerSetting, CopiesAreIndependent)
{
    KelvoraSpeakerSetting a;
    ASSERT_TRUE(a.LoadDSPSetting("Trim=2"));
    // Copied after a load, so the copy has to take over the trim, and loading into it afterwards
    // must not reach back into the original.
    KelvoraSpeakerSetting b = a;
    ASSERT_TRUE(b.LoadDSPSetting("Description=b"));
    EXPECT_EQ(a.description(), "linear");
    EXPECT_EQ(b.trim(), 2.0f);
    a = b;
    EXPECT_EQ(a.description(), "b");
}

TEST(KelvoraSpeakerSetting, NameLookupsAreExact)
{
    struct Case {
        std::string name;
        int xover;
        int eq;
        int slope;
        int unit;
    };
    // A name that is not found gives a default: THRU, PEQ, the null slope and MS. "BUTTER1" shows
    // that the start of a name is not enough, and "6 DB" that case matters. Since the defaults are
    // ordinary values, callers cannot tell an unknown "butter12" from a real THRU.
    const Case cases[] = {
        {"samples", XOVER_THRU, EQ_PEQ, SLOPE_NULL_SLOPE, SAMPLES},
        {"MS", XOVER_THRU, EQ_PEQ, SLOPE_NULL_SLOPE, MS},
        {"m", XOVER_THRU, EQ_PEQ, SLOPE_NULL_SLOPE, METER},
        {"us", XOVER_THRU, EQ_PEQ, SLOPE_NULL_SLOPE, US},
        {"in", XOVER_THRU, EQ_PEQ, SLOPE_NULL_SLOPE, INCH},
        {"LINKWZ24", XOVER_LINKWITZ_TWENTYFOUR_DB, EQ_PEQ, SLOPE_NULL_SLOPE, MS},
        {"butter12", XOVER_THRU, EQ_PEQ, SLOPE_NULL_SLOPE, MS},
        {"BUTTER1", XOVER_THRU, EQ_PEQ, SLOPE_NULL_SLOPE, MS},
        {"ALLPASS", XOVER_THRU, EQ_ALLPASS, SLOPE_NULL_SLOPE, MS},
        {"12 dB", XOVER_THRU, EQ_PEQ, SLOPE_TWELVE_DB_SLOPE, MS},
        {"6 dB", XOVER_THRU, EQ_PEQ, SLOPE_SIX_DB_SLOPE, MS},
        {"6 DB", XOVER_THRU, EQ_PEQ, SLOPE_NULL_SLOPE, MS},
        {"", XOVER_THRU, EQ_PEQ, SLOPE_NULL_SLOPE, MS},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(to_xovertype(c.name), c.xover) << c.name;
        EXPECT_EQ(to_eqtype(c.name), c.eq) << c.name;
        EXPECT_EQ(to_eqslope(c.name), c.slope) << c.name;
        EXPECT_EQ(to_delayunit(c.name), c.unit) << c.name;
    }
}
