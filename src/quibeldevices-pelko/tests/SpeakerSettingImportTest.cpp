// The JSON speaker-setting import onto an output channel: what each member lands as in the
// channel's speaker block, and inputs that change nothing.

#include <quibeldevices-pelko/PelkoDriver.h>
#include <quibeldevices-pelko/RecordConverters.h>

#include <quibeldevices-pelko/SpeakerSettingJson.h>

#include <quibeldevices-common/FirFile.h>

#include <boost/uuid/random_generator.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace quibel::devices;
using namespace quibel::devices::pelko;
using nlohmann::json;
namespace ssj = speakersettingjson;

namespace {

// The using-declarations stand in a struct, so they are public here whatever access the base gives
// them: the tests call the import directly, and makeDriver can use the base constructors without
// this type adding any.
struct Driver : PelkoDriver {
    using PelkoDriver::doDeserializeSpeakersetting;
    using PelkoDriver::PelkoDriver;
};

std::unique_ptr<Driver> makeDriver()
{
    return std::make_unique<Driver>(boost::uuids::random_generator()(), PROTOCOL_TBX, 0);
}

// Returns the channel's block by value, so a block taken before an import stays as it was and can
// be compared with one taken afterwards.
SPEAKER_SETTING speakerOf(PelkoDriver& driver, unsigned int channel)
{
    SPEAKER_SETTING s;
    driver.outputspeakersetting(channel, s);
    return s;
}

// Compares bytes, not values: floats must match bit for bit, so 0.0 and -0.0 count as different,
// and the FIR taps, the name and the flag words are covered without being listed.
bool same(const SPEAKER_SETTING& a, const SPEAKER_SETTING& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The slope sits in bits 4 and 5 of the band's flags, next to the filter type in the low three
// bits. A word of 0x22 gives (0x22 >> 4) & 3 = 2 for the slope and 0x22 & 7 = 2 for the type.
unsigned slopeBits(const PEQ_PRM& band)
{
    return (band.flags >> 4) & 3u;
}

// A FIR text whose last scrambled byte is 0: the order decides which byte the text ends on.
std::string firTextEndingInZero()
{
    // Takes the first order that fits. The empty check must come before back(), which is undefined
    // on an empty string; an empty result means that no order up to 512 fitted, and the caller
    // asserts against that.
    for (int order = 1; order <= 512; ++order) {
        const std::string text = ssj::firText(ssj::rampFir(order, "Zero end"));
        if (!text.empty() && text.back() == '\0')
            return text;
    }
    return {};
}

} // namespace

// Each case imports twice onto channel 1, first a known starting document and then the changed
// one. The second import must succeed, signal exactly once however many members it sets, and leave
// channel 0 byte for byte as it was.
TEST(PelkoSpeakerSettingImport, MembersLandInTheSpeakerBlock)
{
    using Check = std::function<void(const SPEAKER_SETTING&, PelkoDriver&)>;
    // invertedBefore picks the polarity of the first import, so that the NORMAL case sees the bit
    // go from 1 to 0 and not merely stay 0. The check gets the raw block and also the driver,
    // because the FIR header is read back through outputfir.
    struct Case {
        const char* what;
        bool invertedBefore;
        std::function<void(json&)> change;
        Check check;
    };
    const std::string zeroEnd = firTextEndingInZero();
    ASSERT_FALSE(zeroEnd.empty());
    // Strips the trailing zero bytes to show that they matter: the shortened text no longer reads
    // as a FIR. An import that dropped them while decoding would therefore fail the two "Zero end"
    // cases below.
    std::string trimmed = zeroEnd;
    while (!trimmed.empty() && trimmed.back() == '\0')
        trimmed.pop_back();
    {
        namespace dsp = quibel::devices::common::legacy_dsp;
        dsp::fir_kelvora* record = dsp::FIR_ReadFromMemory(trimmed);
        EXPECT_EQ(record, nullptr) << "without its last byte the text is no FIR record";
        dsp::FIR_Release(record);
    }

    // A case edits only what it is about; the other expected values come from the document
    // ssj::speakerSetting() builds. Bands are named from 1 but stored from 0, so "Eq 3" is
    // s.eq[2].
    const std::vector<Case> cases = {
        {"NORMAL clears the polarity bit", true, [](json&) {},
         [](const SPEAKER_SETTING& s, PelkoDriver&) { EXPECT_EQ(s.flags & 1u, 0u); }},
        {"INVERT sets it", false, [](json& d) { d["Polarity"] = "INVERT"; },
         [](const SPEAKER_SETTING& s, PelkoDriver&) { EXPECT_EQ(s.flags & 1u, 1u); }},
        {"a polarity that is no text inverts too", false, [](json& d) { d["Polarity"] = 0; },
         [](const SPEAKER_SETTING& s, PelkoDriver&) { EXPECT_EQ(s.flags & 1u, 1u); }},
        {"t_max 55.7 stores 55", false, [](json& d) { d["Speakerprotection"]["t_max"] = 55.7; },
         [](const SPEAKER_SETTING& s, PelkoDriver&) { EXPECT_EQ(s.tempLimiter.t_max, 55u); }},
        {"the thermal values", false, [](json&) {},
         [](const SPEAKER_SETTING& s, PelkoDriver&) {
             EXPECT_EQ(s.tempLimiter.r_vc, 0.2f);
             EXPECT_EQ(s.tempLimiter.c_m, 30000.0f);
             EXPECT_EQ(s.tempLimiter.rtime, 5u);
             EXPECT_EQ(s.tempLimiter.t_knee, 2u);
             EXPECT_EQ(s.tempLimiter.flags & 1u, 0u);
         }},
        {"unit MS is no name and stores milliseconds", false, [](json& d) { d["Delay"]["unit"] = "MS"; },
         [](const SPEAKER_SETTING& s, PelkoDriver&) {
             EXPECT_EQ(s.delay.unit, 0u);
             EXPECT_EQ(s.delay.value, 1.5f);
         }},
        {"unit samples", false, [](json& d) { d["Delay"]["unit"] = "samples"; },
         [](const SPEAKER_SETTING& s, PelkoDriver&) { EXPECT_EQ(s.delay.unit, 1u); }},
        {"an unknown slope stores 0", false, [](json& d) { d["EQ Filter"]["Eq 3"]["slope"] = "24 dB"; },
         [](const SPEAKER_SETTING& s, PelkoDriver&) {
             EXPECT_EQ(slopeBits(s.eq[2]), 0u);
             // The neighbouring band keeps its slope of 2, so the unknown name resets only its own
             // band, and the next two checks show that this band's type and frequency are still
             // taken over.
             EXPECT_EQ(slopeBits(s.eq[1]), 2u);
             EXPECT_EQ(s.eq[2].flags & 7u, 2u) << "HISHELV";
             EXPECT_EQ(s.eq[2].frequency, 300.0f);
         }},
        {"BUTTER18 stores 14", false, [](json& d) { d["XOver"]["Hipass"]["type"] = "BUTTER18"; },
         [](const SPEAKER_SETTING& s, PelkoDriver&) {
             // The low-pass values are checked as well, so that a type written to the wrong
             // crossover side would show.
             EXPECT_EQ(s.hipass.type, 14u);
             EXPECT_EQ(s.lopass.type, 17u);
             EXPECT_EQ(s.lopass.frequency, 12000.0f);
         }},
        {"a 25-character description keeps 20", false,
         [](json& d) { d["Description"] = "ABCDEFGHIJKLMNOPQRSTUVWXY"; },
         [](const SPEAKER_SETTING& s, PelkoDriver&) { EXPECT_EQ(fromFixedString20(s.name), "ABCDEFGHIJKLMNOPQRST"); }},
        {"the uuid is fixed", false, [](json& d) { d["uuid"] = "12345678-1234-1234-1234-123456789abc"; },
         [](const SPEAKER_SETTING& s, PelkoDriver&) {
             const std::uint8_t want[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
             EXPECT_EQ(std::memcmp(s.uuid, want, 16), 0);
         }},
        {"a 512-order FIR arrives with all 513 taps", false, [](json&) {},
         [](const SPEAKER_SETTING& s, PelkoDriver& driver) {
             // An order of 512 means 513 taps, index 0 to 512. The scale is compared by its low
             // six bits only, since bit 7 of the same byte carries the bypass.
             const FIR_PRM want = fromFir(ssj::rampFir(512));
             EXPECT_EQ(std::memcmp(s.fir.taps, want.taps, sizeof want.taps), 0);
             EXPECT_EQ(s.fir.scale & 0x3F, want.scale & 0x3F);
             const auto fir = driver.outputfir(1);
             ASSERT_EQ(fir.coefficients.size(), 513u);
             // The last tap is the one an off-by-one would lose. It should be about 0.000975, so a
             // missing tap read as 0 is far outside the tolerance of 0.000001.
             EXPECT_NEAR(fir.coefficients[512], 0.5 / 513, 1e-6);
             EXPECT_EQ(fir.header, "Cabinet 12 ramp");
         }},
        {"decoded FIR data ending in a zero byte keep it", false,
         [&](json& d) { d["Fir"]["data"] = ssj::base64(zeroEnd); },
         [](const SPEAKER_SETTING&, PelkoDriver& driver) { EXPECT_EQ(driver.outputfir(1).header, "Zero end"); }},
        {"unpadded Base64", false,
         [&](json& d) {
             std::string text = ssj::base64(zeroEnd);
             // The loop ends before the text is empty, because zeroEnd was asserted not to be
             // empty and its encoding therefore holds characters other than padding.
             while (text.back() == '=')
                 text.pop_back();
             d["Fir"]["data"] = text;
         },
         [](const SPEAKER_SETTING&, PelkoDriver& driver) { EXPECT_EQ(driver.outputfir(1).header, "Zero end"); }},
        {"the FIR bypass", false, [](json& d) { d["Fir"]["bypass"] = true; },
         [](const SPEAKER_SETTING& s, PelkoDriver&) { EXPECT_EQ(s.fir.scale & 0x80, 0x80); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto driver = makeDriver();
        json before = ssj::speakerSetting();
        before["Description"] = "Before";
        before["Polarity"] = c.invertedBefore ? "INVERT" : "NORMAL";
        ASSERT_TRUE(driver->doDeserializeSpeakersetting(1, before));
        const SPEAKER_SETTING channel0 = speakerOf(*driver, 0);

        json doc = ssj::speakerSetting();
        c.change(doc);
        int changed = 0;
        // Connected after the first import, so only the second one is counted. Being declared
        // after the counter, the connection is also cut before the counter it refers to goes away.
        boost::signals2::scoped_connection counting = driver->onOutputSpeakerSettingChanged(1, [&] { ++changed; });
        EXPECT_TRUE(driver->doDeserializeSpeakersetting(1, doc));
        EXPECT_EQ(changed, 1);
        c.check(speakerOf(*driver, 1), *driver);
        EXPECT_TRUE(same(speakerOf(*driver, 0), channel0));
    }
}

// The import is all or nothing: one bad member refuses the whole document, with no signal, nothing
// queued for the device and the block unchanged to the byte, even though the other members are
// still good.
TEST(PelkoSpeakerSettingImport, IncompleteOrForeignInputChangesNothing)
{
    struct Case {
        const char* what;
        std::function<void(json&)> change;
    };
    // Rebuilds the object with "Eq1" to "Eq6" in place of "Eq 1" to "Eq 6". The bands keep their
    // full contents, so only the spelling of the keys can cause the refusal.
    const auto rename = [](json& bands) {
        json renamed = json::object();
        for (int n = 1; n <= 6; ++n)
            renamed["Eq" + std::to_string(n)] = bands["Eq " + std::to_string(n)];
        bands = renamed;
    };
    // The range cases are valid JSON numbers that do not fit their field: 1e12 is above
    // 4294967295, the largest unsigned 32-bit value, and 1e300 is above the largest float, about
    // 3.4e38.
    const std::vector<Case> cases = {
        {"no Trim", [](json& d) { d.erase("Trim"); }},
        {"band keys without the space", [&](json& d) { rename(d["EQ Filter"]); }},
        {"a key in other case", [](json& d) {
             // The value is copied before the erase, so it is still in the document, but only
             // under the lower-case key.
             d["trim"] = d["Trim"];
             d.erase("Trim");
         }},
        {"Trim as text", [](json& d) { d["Trim"] = "-2.5"; }},
        {"a bypass as number", [](json& d) { d["Delay"]["bypass"] = 1; }},
        {"a frequency as boolean", [](json& d) { d["EQ Filter"]["Eq 2"]["frequency"] = true; }},
        {"t_max beyond 32 bits", [](json& d) { d["Speakerprotection"]["t_max"] = 1e12; }},
        {"Trim beyond a float", [](json& d) { d["Trim"] = 1e300; }},
        {"no Polarity", [](json& d) { d.erase("Polarity"); }},
        {"a character outside Base64", [](json& d) { d["Fir"]["data"] = "QUJD!EVG"; }},
        {"FIR data that are no FIR", [](json& d) { d["Fir"]["data"] = ssj::base64("no filter here"); }},
        {"the FIR as a number", [](json& d) { d["Fir"]["data"] = 7; }},
        {"XOver without Lopass", [](json& d) { d["XOver"].erase("Lopass"); }},
        {"a JSON string", [](json& d) { d = "speaker"; }},
        {"a JSON number", [](json& d) { d = 12; }},
        {"null", [](json& d) { d = nullptr; }},
        {"an array", [](json& d) { d = json::array({ssj::speakerSetting()}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto driver = makeDriver();
        // The state is set before the block is read and the listeners are connected, so nothing
        // this call changes or signals can be mistaken for an effect of the import.
        driver->stateChanged(common::ONLINE, "", 0.0f);
        const SPEAKER_SETTING before = speakerOf(*driver, 1);
        json doc = ssj::speakerSetting();
        c.change(doc);
        // Both listeners share one counter, as neither signal may fire.
        int signalled = 0;
        boost::signals2::scoped_connection a = driver->onOutputSpeakerSettingChanged(1, [&] { ++signalled; });
        boost::signals2::scoped_connection b = driver->onAudiblePresetChanged([&] { ++signalled; });
        // The last four cases are not JSON objects at all; they too must give false, since an
        // exception leaving the import would fail the test.
        EXPECT_FALSE(driver->doDeserializeSpeakersetting(1, doc));
        EXPECT_EQ(signalled, 0);
        EXPECT_EQ(driver->dspQueue.size(), 0u);
        EXPECT_TRUE(same(speakerOf(*driver, 1), before));
    }
}
