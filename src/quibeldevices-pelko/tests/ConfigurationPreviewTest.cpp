// The blocks named as differing between the project's audible preset and the amplifier's.

#include <quibeldevices-pelko/ConfigurationPreview.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quibel::devices::pelko;

using Names = std::vector<std::string>;

TEST(PresetDifferences, EachBlockIsNamedWithItsChannelAndOnlyWhereItDiffers)
{
    struct Case {
        const char* what;
        std::function<void(DEVICE_PRESET&)> change;
        Names named;
    };
    const Case cases[] = {
        {"nothing", [](DEVICE_PRESET&) {}, {}},
        {"level", [](DEVICE_PRESET& p) { p.channel[0].level = -6; }, {"level A"}},
        {"mute", [](DEVICE_PRESET& p) { p.channel[1].flags |= 1u; }, {"mute B"}},
        {"PEQ band", [](DEVICE_PRESET& p) { p.channel[1].userEq[1].gain = 3; }, {"PEQ B band 2"}},
        {"last PEQ band", [](DEVICE_PRESET& p) { p.channel[0].userEq[4].flags = 8; }, {"PEQ A band 5"}},
        {"GEQ", [](DEVICE_PRESET& p) { p.channel[0].graphicEq.bandGain[30] = 2; }, {"GEQ A"}},
        {"delay", [](DEVICE_PRESET& p) { p.channel[1].delay.value = 1.5f; }, {"delay B"}},
        {"routing", [](DEVICE_PRESET& p) { p.channel[0].routing.inputs = 0x40; }, {"routing A"}},
        {"high pass", [](DEVICE_PRESET& p) { p.channel[0].speaker.hipass.frequency = 80; }, {"crossover A"}},
        {"crossover delay", [](DEVICE_PRESET& p) { p.channel[1].speaker.delay.value = 2; }, {"crossover B"}},
        {"limiter", [](DEVICE_PRESET& p) { p.channel[1].speaker.peakLimiter.threshold = -3; }, {"limiter B"}},
        {"speaker EQ", [](DEVICE_PRESET& p) { p.channel[0].speaker.eq[2].gain = 1; }, {"speaker setting A"}},
        {"speaker trim", [](DEVICE_PRESET& p) { p.channel[1].speaker.trim = -1; }, {"speaker setting B"}},
        {"title", [](DEVICE_PRESET& p) { p.title.text[0] = 'X'; }, {"preset title"}},
        {"channel mode", [](DEVICE_PRESET& p) { p.channelMode = 1; }, {"other settings"}},
        {"level A and PEQ B band 2",
         [](DEVICE_PRESET& p) {
             p.channel[1].userEq[1].gain = 3;
             p.channel[0].level = -6;
         },
         {"level A", "PEQ B band 2"}},
        {"mute, level and limiter of A",
         [](DEVICE_PRESET& p) {
             p.channel[0].speaker.peakLimiter.flags = 1;
             p.channel[0].flags |= 1u;
             p.channel[0].level = -1;
         },
         {"level A", "mute A", "limiter A"}},
    };
    const DEVICE_PRESET project{};
    for (const Case& c : cases) {
        DEVICE_PRESET amplifier{};
        c.change(amplifier);
        EXPECT_EQ(presetDifferences(project, amplifier), c.named) << c.what;
        EXPECT_EQ(presetDifferences(amplifier, project), c.named) << c.what << ", the other way";
    }
}

} // namespace
