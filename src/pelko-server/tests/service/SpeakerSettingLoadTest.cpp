// Speaker-setting archives loaded into config groups, joining members, refused files, clearing
// and the edit watching of the group blocks.

#include "GroupFixture.h"

#include <quibelcommon-common/ZipFixture.h>
#include <quibeldevices-common/KelvoraSpeakerSetting.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace pelko::server::test {
namespace {

// Follows a speaker setting through a configuration group: a loaded archive sets the blocks of the
// group and its members, goes to the drivers unchanged and is copied into the project's SpsStore,
// from where channels that join later receive it. Each test starts with group Front holding both
// channels of the first amplifier, which leaves those of the second free to join. load() runs the
// service on the worker and returns its verdict; the tests then compare entities, files, driver
// calls, notices and log records. The expected numbers come from this text, so change them
// together.
const std::string kSetting = "Eq1=0,PEQ,6 dB,100 Hz,-3 dB,1.4\r\n"
                             "XOver=BUTTER12,80 Hz,LINKWZ24,5000 Hz\r\n"
                             "Delay=0,2.5 ms\r\n"
                             "Limiter2=0,30 dB,200 ms,5 ms\r\n"
                             "Trim=-2\r\n"
                             "Polarity=1\r\n"
                             "Description=Cabinet X\r\n";

// The design software's archive with its setting entry; padded by a comment to `size` bytes.
std::string archive(std::size_t size = 0)
{
    const auto make = [](const std::string& text) { return zipfixture::archive({zipfixture::stored("cab.sps", text)}); };
    if (size == 0)
        return make(kSetting);
    // Measures the archive with an empty comment, then fills the difference. The padding adds one
    // byte to the archive per character, so archive(100000) is exactly 100000 bytes long. A size
    // below the overhead would wrap the unsigned subtraction.
    const std::size_t overhead = make(kSetting + ";\r\n").size();
    return make(kSetting + ";" + std::string(size - overhead, 'p') + "\r\n");
}

std::string readAll(const std::filesystem::path& path)
{
    // Binary mode keeps line ends and archive bytes as they are. A file that can't be opened reads
    // as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SpeakerSettingTest : public GroupTest {
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        loadProject(true);
        channels = addAmplifiers(2);
        onWorker([&] {
            group = service<ConfigGroupService>().create(quibel::server::random_uuid(), "Front");
            // These two are members before any file is loaded, so every load() has to reach them.
            for (std::size_t i = 0; i < 2; ++i)
                service<ConfigGroupService>().selectChannel(group, channels[i]);
        });
        // The file's stem, Cabinet, becomes the setting name. It differs on purpose from the
        // description "Cabinet X" inside the archive, so the tests can tell which of the two is
        // shown.
        file = dir.write("setting/Cabinet.sps", archive());
    }

    bool load(const std::string& path)
    {
        bool loaded = false;
        // onWorker waits for the body, so the captured local is set before it is returned.
        onWorker([&] { loaded = service<ConfigGroupService>().loadSpeakerSettingByFilename(group, path); });
        return loaded;
    }
    // The copy is named after the group's id, so neither the group's label nor the source file's
    // name affects the path.
    std::filesystem::path stored() const { return dir.path / "project" / "SpsStore" / (group->strId() + ".sps"); }
    // Goes by the point's own index and not by its place in the bank; null if the bank has no
    // point 0.
    PEQFilterPoint* firstPoint(PEQFilterBank* bank) const
    {
        for (PEQFilterPoint* point : bank->eqs())
            if (point->getIndex() == 0)
                return point;
        return nullptr;
    }
    // Compares the full call text, including any archive content in it, so a partial match doesn't
    // count.
    bool driverGot(std::size_t amplifier, const std::string& call)
    {
        const auto calls = made[amplifier]->calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    std::vector<AmplifierChannel*> channels;
    ConfigGroup* group = nullptr;
    std::string file;
};

TEST_F(SpeakerSettingTest, LoadDefinesGroupMembersStoreAndDrivers)
{
    clearDriverCalls();
    ASSERT_TRUE(load(file));
    // The store keeps the archive itself, byte for byte, not the text extracted from it.
    EXPECT_EQ(readAll(stored()), readAll(file));
    onWorker([&] {
        EXPECT_EQ(group->getSpeakerSettingsName(), "Cabinet");
        EXPECT_EQ(group->getSpeakerSettingsFileName(), file);
        EXPECT_FALSE(group->getSpeakerSettingsEditable());
        EXPECT_FALSE(group->getSpeakerSettingEdited());
        const std::string raw = readAll(file);
        for (std::size_t i = 0; i < 2; ++i) {
            AmplifierChannel* channel = channels[i];
            // The number in the call is the channel's place within its amplifier, and the content
            // is the raw archive.
            EXPECT_TRUE(driverGot(0, "loadSpeakerSetting " + std::to_string(i) + " " + raw)) << i;
            EXPECT_EQ(channel->getSpeakerSettingsName(), "Cabinet");
            // The group's block and the channel's matching block must hold the same values, so
            // each check runs on both.
            for (PEQFilterBank* bank : {group->getPeq(), channel->getSpeakerPeq()}) {
                const PEQFilterPoint* point = firstPoint(bank);
                ASSERT_NE(point, nullptr);
                EXPECT_DOUBLE_EQ(point->getFrequency(), 100.0);
                EXPECT_DOUBLE_EQ(point->getGain(), -3.0);
                EXPECT_NEAR(point->getQuality(), 1.4, 1e-9);
                EXPECT_FALSE(point->getBypass());
            }
            for (XOverFilter* xover : {group->getXover(), channel->getXover()}) {
                EXPECT_DOUBLE_EQ(xover->getHpFrequency(), 80.0);
                EXPECT_DOUBLE_EQ(xover->getLpFrequency(), 5000.0);
                // The Trim and Polarity lines of the text land in the crossover block.
                EXPECT_DOUBLE_EQ(xover->getTrim(), -2.0);
                EXPECT_TRUE(xover->getPolarityInv());
            }
            for (PeakLimiter* limiter : {group->getPeakLimiter(), channel->getPeakLimiter()}) {
                EXPECT_FALSE(limiter->getBypass());
                EXPECT_DOUBLE_EQ(limiter->getThresholdDBu(), 30.0);
                // The Limiter2 line gives the release before the attack: 200 ms, then 5 ms.
                // Swapping them would go unnoticed without both checks.
                EXPECT_DOUBLE_EQ(limiter->getAttack(), 5.0);
                EXPECT_DOUBLE_EQ(limiter->getRelease(), 200.0);
            }
        }
        EXPECT_NEAR(group->getXover()->getDelay()->getDelay(), 2.5, 1e-6);
        EXPECT_FALSE(group->getXover()->getDelay()->getBypass());
    });
    // One notice for the whole group, not one for each member.
    EXPECT_EQ(notices, std::vector<std::string>{"Loaded speaker setting Cabinet into configuration group Front"});
    const auto lines = log.recordsWith("Loaded speakersetting: " + file + " in config group " + group->strId());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, quibel::common::log::INFO);
    EXPECT_NE(lines[0].second.find("[pelko::server::ConfigGroupService::loadSpeakerSettingByFilename]"),
              std::string::npos);
}

TEST_F(SpeakerSettingTest, JoiningChannelGetsTheStoredFile)
{
    ASSERT_TRUE(load(file));
    // Drops the notice and calls of the load itself, so that what follows comes from the joining
    // channel alone.
    notices.clear();
    clearDriverCalls();
    onWorker([&] { service<ConfigGroupService>().selectChannel(group, channels[2]); });
    // channels[2] is the first channel of the second amplifier, hence driver 1 and channel 0.
    EXPECT_TRUE(driverGot(1, "loadSpeakerSetting 0 " + readAll(file)));
    onWorker([&] { EXPECT_EQ(channels[2]->getSpeakerSettingsName(), "Cabinet"); });
    // This notice uses the description from inside the archive, while the channel's setting name
    // remains the file's stem.
    EXPECT_EQ(notices, std::vector<std::string>{"Loaded speaker setting Cabinet X into amplifier Amp 2 - channel Ch0"});
    const auto lines = log.recordsWith("Load speakersetting: " + file + " in amplifier channel " + channels[2]->strId());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].second.find("[pelko::server::ConfigGroupService::selectChannel]"), std::string::npos);

    // A stored file gone from the project: the channel still joins, with the group's values.
    std::filesystem::remove(stored());
    // Only the copy in the store is gone; the group's entities still hold the loaded values.
    notices.clear();
    clearDriverCalls();
    onWorker([&] {
        service<ConfigGroupService>().selectChannel(group, channels[3]);
        EXPECT_EQ(group->selecteds().back(), channels[3]);
        // The trim of -2 comes from the group's crossover block, since there is no file left to
        // read it from.
        EXPECT_DOUBLE_EQ(channels[3]->getXover()->getTrim(), -2.0);
    });
    EXPECT_FALSE(driverGot(1, "loadSpeakerSetting 1 " + readAll(file)));
    // The message names the file the setting was first loaded from, not the missing copy in the
    // store.
    EXPECT_EQ(notices, std::vector<std::string>{"Couldn't load speaker setting " + file});
    const auto warnings = log.recordsWith("Couldn't load speaker setting " + file);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back().first, quibel::common::log::WARNING);
}

TEST_F(SpeakerSettingTest, RefusedFileChangesNothingAlsoOverAStoredOne)
{
    // Holds the same setting text as the good file, so its size is the only reason to refuse it.
    const std::string big = dir.write("setting/Big.sps", archive(100000));
    ASSERT_EQ(std::filesystem::file_size(big), 100000u);
    const std::string missing = dir.file("setting/Missing.sps");
    // The pass without a setting has to come first, because the second one loads a file that stays
    // with the group.
    for (const bool holdsFile : {false, true}) {
        if (holdsFile) {
            ASSERT_TRUE(load(file));
        }
        const std::string storedBefore = holdsFile ? readAll(stored()) : std::string();
        for (const std::string& refused : {big, missing}) {
            notices.clear();
            clearDriverCalls();
            EXPECT_FALSE(load(refused)) << refused;
            EXPECT_EQ(notices, std::vector<std::string>{"Couldn't load speaker setting " + refused});
            const auto warnings = log.recordsWith("Couldn't load speaker setting " + refused);
            ASSERT_FALSE(warnings.empty());
            EXPECT_EQ(warnings.back().first, quibel::common::log::WARNING);
            // Both members are on the first amplifier, so its driver is the one a refused file
            // could have reached.
            EXPECT_TRUE(made[0]->calls().empty());
            onWorker([&] {
                // "linear" is the name shown while no setting is loaded.
                EXPECT_EQ(group->getSpeakerSettingsName(), holdsFile ? "Cabinet" : "linear");
                EXPECT_EQ(group->getSpeakerSettingsFileName(), holdsFile ? file : "");
                EXPECT_DOUBLE_EQ(group->getXover()->getTrim(), holdsFile ? -2.0 : 0.0);
                EXPECT_EQ(channels[0]->getSpeakerSettingsName(), group->getSpeakerSettingsName());
            });
            // Covers both directions: a refused file must not create a stored copy, nor remove the
            // one already there.
            EXPECT_EQ(std::filesystem::exists(stored()), holdsFile);
            if (holdsFile) {
                // The old copy has to keep its content as well, so a refused file may not have
                // been written over it.
                EXPECT_EQ(readAll(stored()), storedBefore);
            }
        }
    }
}

TEST_F(SpeakerSettingTest, ClearRestoresNeutralBlocks)
{
    ASSERT_TRUE(load(file));
    clearDriverCalls();
    onWorker([&] {
        service<ConfigGroupService>().clearSpeakerSetting(group);
        // What a reader holds before it loads anything.
        const quibel::common::SpeakerSetting neutral =
            quibel::devices::common::legacy_dsp::KelvoraSpeakerSetting().speakersetting();
        EXPECT_EQ(group->getSpeakerSettingsName(), "linear");
        EXPECT_EQ(group->getSpeakerSettingsFileName(), "");
        // Loading a file had locked the setting against editing; clearing unlocks it.
        EXPECT_TRUE(group->getSpeakerSettingsEditable());
        EXPECT_FALSE(group->getSpeakerSettingEdited());
        for (std::size_t i = 0; i < 2; ++i) {
            AmplifierChannel* channel = channels[i];
            EXPECT_TRUE(driverGot(0, "clearSpeakerSetting " + std::to_string(i)));
            EXPECT_EQ(channel->getSpeakerSettingsName(), "linear");
            const PEQFilterPoint* point = firstPoint(channel->getSpeakerPeq());
            EXPECT_DOUBLE_EQ(point->getFrequency(), neutral.eq[0].frequency);
            EXPECT_DOUBLE_EQ(point->getGain(), neutral.eq[0].gain);
            EXPECT_EQ(point->getBypass(), neutral.eq[0].bypass);
            EXPECT_DOUBLE_EQ(channel->getXover()->getHpFrequency(), neutral.xoverhipass.frequency);
            EXPECT_DOUBLE_EQ(channel->getXover()->getTrim(), 0.0);
            EXPECT_FALSE(channel->getXover()->getPolarityInv());
            EXPECT_EQ(channel->getPeakLimiter()->getBypass(), neutral.limiter.bypass);
            EXPECT_DOUBLE_EQ(channel->getPeakLimiter()->getAttack(), neutral.limiter.attack);
        }
    });
    // With the copy gone, a channel that joins later has no old file to pick up.
    EXPECT_FALSE(std::filesystem::exists(stored()));
}

TEST_F(SpeakerSettingTest, RequestedEditsOfGroupBlocksMarkTheSettingEdited)
{
    ASSERT_TRUE(load(file));
    onWorker([&] {
        auto& points = service<PEQFilterPointService>();
        PEQFilterPoint* point = firstPoint(group->getPeq());
        // The last argument true marks a value reported by the device, false one that was
        // requested.
        points.setGain(point, 4.0, true);
        service<XOverFilterService>().setTrim(group->getXover(), -1.0, true);
        EXPECT_FALSE(group->getSpeakerSettingEdited()) << "device values are no edit";
        // Requests the same 4.0 the device has just reported, so the mark depends on who made the
        // change and not on a new value.
        points.setGain(point, 4.0, false);
        EXPECT_TRUE(group->getSpeakerSettingEdited());
        for (std::size_t i = 0; i < 2; ++i)
            EXPECT_TRUE(channels[i]->getSpeakerSettingEdited());
        // Applying a setting again starts unedited.
        service<ConfigGroupService>().clearSpeakerSetting(group);
        // Clearing writes neutral values into the very blocks being watched, and those writes must
        // not count as edits.
        EXPECT_FALSE(group->getSpeakerSettingEdited());
        EXPECT_FALSE(channels[0]->getSpeakerSettingEdited());
        // The watching has to survive the clearing, and it covers the limiter as well as the
        // equaliser.
        service<PeakLimiterService>().setAttack(group->getPeakLimiter(), 7.0, false);
        EXPECT_TRUE(group->getSpeakerSettingEdited());
    });
}

} // namespace
} // namespace pelko::server::test
