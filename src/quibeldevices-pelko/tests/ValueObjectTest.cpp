/*
 * Checks how value objects bound to fields of one PelkoData notice changes and pass them on. The
 * fixture links a preset, its first channel block and two band gains as parents and children, and
 * logs their signals in order. A set value is compared with the record, stored, signalled by the
 * object itself, and then carried up to the parents or down to the children; an object that finds
 * no change stays silent and ends the walk. Later tests cover expired links, missing accessors and
 * the binding of a device object to a value object.
 */
#include "MirrorObject.h"

#include <quibeldevices-pelko/PelkoData.h>
#include <quibeldevices-common/VariableValueObject.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace quibel::devices::pelko;
using quibel::devices::common::IObject;
using quibel::devices::common::IVariableObject;
using quibel::devices::common::VariableValueObject;

// Every pair the driver instantiates compiles in full.
template class quibel::devices::common::VariableValueObject<PelkoData, DEVICE_PRESET>;
template class quibel::devices::common::VariableValueObject<PelkoData, OUTPUTCHAN_PRESET>;
template class quibel::devices::common::VariableValueObject<PelkoData, DEVICE_SETTING>;
// The first argument is the record the accessors receive, the second the field's type. The same
// field type can thus appear under several records, as float does under DEVICE_SETTING,
// DEVICE_PRESET and SUPERMETER.
template class quibel::devices::common::VariableValueObject<DEVICE_SETTING, DEVICE_SETTING::NAME>;
template class quibel::devices::common::VariableValueObject<DEVICE_SETTING, unsigned char>;
template class quibel::devices::common::VariableValueObject<DEVICE_SETTING, float>;
template class quibel::devices::common::VariableValueObject<DEVICE_SETTING, short>;
template class quibel::devices::common::VariableValueObject<PelkoData, DEVICE_PRESET::TITLE>;
template class quibel::devices::common::VariableValueObject<DEVICE_PRESET, DEVICE_PRESET::TITLE>;
template class quibel::devices::common::VariableValueObject<DEVICE_PRESET, float>;
template class quibel::devices::common::VariableValueObject<DEVICE_PRESET, bool>;
template class quibel::devices::common::VariableValueObject<DEVICE_PRESET, unsigned char>;
template class quibel::devices::common::VariableValueObject<DEVICE_PRESET, std::string>;
template class quibel::devices::common::VariableValueObject<DEVICE_PRESET, GEQ_PRM>;
template class quibel::devices::common::VariableValueObject<DEVICE_PRESET, PEQ_PRM>;
template class quibel::devices::common::VariableValueObject<DEVICE_PRESET, XOVER_PRM>;
template class quibel::devices::common::VariableValueObject<DEVICE_PRESET, DELAY_PRM>;
template class quibel::devices::common::VariableValueObject<DEVICE_PRESET, PEAK_LIMITER_PRM>;
template class quibel::devices::common::VariableValueObject<DEVICE_PRESET, TEMP_LIMITER_PRM>;
template class quibel::devices::common::VariableValueObject<DEVICE_PRESET, FIR_PRM>;
template class quibel::devices::common::VariableValueObject<DEVICE_PRESET, ROUTE_OC_PRM>;
template class quibel::devices::common::VariableValueObject<DEVICE_PRESET, SPEAKER_SETTING>;
template class quibel::devices::common::VariableValueObject<PelkoData, CHANNELFLAGS>;
template class quibel::devices::common::VariableValueObject<PelkoData, DEVICEFLAGS>;
template class quibel::devices::common::VariableValueObject<PelkoData, SUPERMETER>;
template class quibel::devices::common::VariableValueObject<SUPERMETER, float>;
template class quibel::devices::common::VariableValueObject<PelkoData, VUPEAKHOLD>;
template class quibel::devices::common::VariableValueObject<PelkoData, REVISION>;
template class quibel::devices::common::VariableValueObject<PelkoData, SERIAL>;
template class quibel::devices::common::VariableValueObject<PelkoData, LOGIC_SCREEN>;
template class quibel::devices::common::VariableValueObject<PelkoData, FIND_PARAMS>;
template class quibel::devices::common::VariableValueObject<PelkoData, LOCKFLAGS>;
template class quibel::devices::common::VariableValueObject<PelkoData, PELKOPROTOCOL>;
template class quibel::devices::common::VariableValueObject<PelkoData, unsigned int>;
template class quibel::devices::common::VariableValueObject<PelkoData, unsigned short>;
template class quibel::devices::common::VariableValueObject<PelkoData, unsigned char>;
template class quibel::devices::common::VariableValueObject<PelkoData, bool>;

namespace {

using PresetObject = VariableValueObject<PelkoData, DEVICE_PRESET>;
using ChannelObject = VariableValueObject<PelkoData, OUTPUTCHAN_PRESET>;
using FloatObject = VariableValueObject<DEVICE_PRESET, float>;

// The audible preset, its channel blocks and the gains of the user bands, as the object map
// links them; every signal lands in one journal.
struct PresetTree : ::testing::Test {
    // Declared first and so destroyed last, after the objects that work on it. Tests also write to
    // it directly, and the objects see that at their next read or refresh.
    std::unique_ptr<PelkoData> data = std::make_unique<PelkoData>();
    std::vector<std::string> journal;
    int setterCalls = 0;

    // Parents do not keep their children alive, so these pointers must hold each object for as
    // long as it should take part.
    std::shared_ptr<PresetObject> preset;
    std::shared_ptr<ChannelObject> channel0;
    std::shared_ptr<FloatObject> gain0;
    std::shared_ptr<FloatObject> gain1;

    void SetUp() override
    {
        *data = PelkoData{};
        preset = std::make_shared<PresetObject>(
            *data, [](const PelkoData& d, int, int) { return d.audiblePreset; },
            [this](PelkoData& d, int, int, const DEVICE_PRESET& v) {
                ++setterCalls;
                d.audiblePreset = v;
            },
            0, 0, nullptr);
        // Created after the preset because it takes its parent in the constructor. addChild()
        // below adds the way down; without it a new preset would not reach the block.
        channel0 = std::make_shared<ChannelObject>(
            *data, [](const PelkoData& d, int c, int) { return d.audiblePreset.channel[c]; },
            [this](PelkoData& d, int c, int, const OUTPUTCHAN_PRESET& v) {
                ++setterCalls;
                d.audiblePreset.channel[c] = v;
            },
            0, 0, preset);
        preset->addChild(channel0);
        gain0 = makeGain(0);
        gain1 = makeGain(1);
        watch("preset", *preset);
        watch("channel0", *channel0);
        watch("gain0", *gain0);
        watch("gain1", *gain1);
    }

    // Gains work on the audible preset instead of the whole PelkoData. The constructor's two
    // numbers reach the accessors as c and b, so makeGain(1) reads channel[0].userEq[1].gain.
    std::shared_ptr<FloatObject> makeGain(int band)
    {
        auto gain = std::make_shared<FloatObject>(
            data->audiblePreset, [](const DEVICE_PRESET& p, int c, int b) { return p.channel[c].userEq[b].gain; },
            [this](DEVICE_PRESET& p, int c, int b, const float& v) {
                ++setterCalls;
                p.channel[c].userEq[b].gain = v;
            },
            0, band, channel0);
        channel0->addChild(gain);
        return gain;
    }

    // The slots outlive this call, so they copy the name; the auto parameter lets one template
    // serve floats and whole records.
    template <typename Object>
    void watch(const std::string& name, Object& object)
    {
        object.onChanged([this, name] { journal.push_back(name + " changed"); });
        object.onValueChanged([this, name](auto) { journal.push_back(name + " valueChanged"); });
    }
};

} // namespace

TEST_F(PresetTree, SettingTheValueAlreadyThereDoesNothing)
{
    // Written past the object, whose remembered value is still 0. That setValue(3.0f) returns
    // false shows that it compares with the record and not with the remembered value.
    data->audiblePreset.channel[0].userEq[0].gain = 3.0f;
    EXPECT_FALSE(gain0->setValue(3.0f));
    EXPECT_EQ(setterCalls, 0);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(gain0->value(), 3.0f);
}

TEST_F(PresetTree, MemberChangeClimbsToTheRootAndLeavesSiblingsSilent)
{
    EXPECT_TRUE(gain0->setValue(-6.0f));
    EXPECT_EQ(setterCalls, 1);
    EXPECT_EQ(data->audiblePreset.channel[0].userEq[0].gain, -6.0f);
    // Each level signals changed, then valueChanged, before its parent is refreshed. gain1 is
    // missing because the way up does not visit other children.
    const std::vector<std::string> expected = {"gain0 changed",   "gain0 valueChanged", "channel0 changed",
                                               "channel0 valueChanged", "preset changed", "preset valueChanged"};
    EXPECT_EQ(journal, expected);
}

TEST_F(PresetTree, WholeRecordRefreshesOnlyChangedDescendants)
{
    // Starts from a copy so that a single gain differs. The walk goes from the preset to channel0
    // and on to the gains, where gain0 finds its old value and adds nothing to the journal.
    DEVICE_PRESET next = data->audiblePreset;
    next.channel[0].userEq[1].gain = 2.0f;
    EXPECT_TRUE(preset->setValue(next));
    const std::vector<std::string> expected = {"preset changed", "preset valueChanged", "channel0 changed",
                                               "channel0 valueChanged", "gain1 changed", "gain1 valueChanged"};
    EXPECT_EQ(journal, expected);
}

TEST_F(PresetTree, ReservedByteCountsAsChange)
{
    DEVICE_PRESET next = data->audiblePreset;
    next.reserved = 1;
    EXPECT_TRUE(preset->setValue(next));
    EXPECT_EQ(journal.front(), "preset changed");
    // The channel blocks did not change, so the walk stops below the preset.
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(PresetTree, ValueAbsorbsAChangeSilently)
{
    data->audiblePreset.channel[0].userEq[0].gain = 4.0f;
    // Reading takes 4.0f as the remembered value, so both refreshes find nothing new. Code that
    // calls value() before a refresh thereby loses the signal for that change.
    EXPECT_EQ(gain0->value(), 4.0f);
    gain0->refreshAndNotifyParent();
    gain0->refreshAndNotifyChildren();
    EXPECT_TRUE(journal.empty());
}

TEST_F(PresetTree, ZeroFilledStartFiresOnlyForNonZeroData)
{
    // A new object remembers 0 without having read the record. A first refresh therefore signals
    // for 1.0f but not for a field that is 0.
    gain0->refreshAndNotifyChildren();
    EXPECT_TRUE(journal.empty());
    data->audiblePreset.channel[0].userEq[0].gain = 1.0f;
    gain0->refreshAndNotifyChildren();
    EXPECT_EQ(journal, (std::vector<std::string>{"gain0 changed", "gain0 valueChanged"}));
}

TEST_F(PresetTree, NanIsAlwaysAChange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(gain0->setValue(nan));
    // NaN is unequal to itself, so storing the same NaN again still counts as a change.
    EXPECT_TRUE(gain0->setValue(nan));
    EXPECT_TRUE(std::isnan(data->audiblePreset.channel[0].userEq[0].gain));
    journal.clear();
    gain0->refreshAndNotifyChildren();
    gain0->refreshAndNotifyChildren();
    EXPECT_EQ(journal.size(), 4u);
}

TEST_F(PresetTree, SignedZerosAreEqual)
{
    // -0.0f == 0.0f holds although the sign bit differs, so nothing is stored; a comparison by
    // bytes would report a change.
    EXPECT_FALSE(gain0->setValue(-0.0f));
}

TEST_F(PresetTree, GoneChildIsSkippedAndTwiceAddedChildRefreshedTwice)
{
    std::weak_ptr<FloatObject> gone = gain1;
    // The fixture held the sole owning pointer, so the child expires although channel0 was given
    // it; the refresh below must step over it.
    gain1.reset();
    ASSERT_TRUE(gone.expired());
    int refreshed = 0;
    channel0->addChild(gain0);
    gain0->onChanged([&] { ++refreshed; });

    DEVICE_PRESET next = data->audiblePreset;
    next.channel[0].userEq[0].gain = 1.0f;
    next.channel[0].userEq[1].gain = 1.0f;
    data->audiblePreset = next; // behind the objects' back
    channel0->refreshAndNotifyChildren();
    EXPECT_EQ(refreshed, 1); // the second visit finds the value already taken
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "gain0 changed"), 1);

    // The block has to change again, otherwise the walk would end at channel0 and not reach its
    // children.
    data->audiblePreset.channel[0].userEq[0].gain = 2.0f;
    data->audiblePreset.channel[0].level = 1.0f;
    // A getter that returns NaN makes each visit count as a change. Two signals prove that the
    // twice added child is visited twice, which gain0 cannot show because its first visit takes
    // the new value.
    auto nanGain = std::make_shared<FloatObject>(
        data->audiblePreset, [](const DEVICE_PRESET&, int, int) { return std::numeric_limits<float>::quiet_NaN(); },
        [](DEVICE_PRESET&, int, int, const float&) {}, 0, 0, channel0);
    channel0->addChild(nanGain);
    channel0->addChild(nanGain);
    int nanRefreshes = 0;
    nanGain->onChanged([&] { ++nanRefreshes; });
    channel0->refreshAndNotifyChildren();
    EXPECT_EQ(nanRefreshes, 2);
}

TEST_F(PresetTree, OwnSignalsFireBeforeTheParentIsRefreshed)
{
    // 0 stands for a record slot that has not run yet. gain0's slot still sees 0, and 5.0f arrives
    // when the channel block is refreshed afterwards.
    float seenByRecordSlot = 0.0f;
    channel0->onValueChanged([&](const OUTPUTCHAN_PRESET& block) { seenByRecordSlot = block.userEq[0].gain; });
    bool memberFirst = false;
    gain0->onValueChanged([&](float) { memberFirst = seenByRecordSlot == 0.0f; });
    gain0->setValue(5.0f);
    EXPECT_TRUE(memberFirst);
    EXPECT_EQ(seenByRecordSlot, 5.0f);
}

TEST_F(PresetTree, GoneParentIsNotNotified)
{
    // The parent is a temporary whose last owner goes at the end of this statement, so the orphan
    // is left with an expired parent. That parent has no getter, so refreshing it would raise.
    auto orphan = std::make_shared<FloatObject>(
        data->audiblePreset, [](const DEVICE_PRESET& p, int, int) { return p.channel[1].level; },
        [](DEVICE_PRESET& p, int, int, const float& v) { p.channel[1].level = v; }, 1, 0,
        std::make_shared<FloatObject>(data->audiblePreset, nullptr, nullptr, 0, 0, nullptr));
    EXPECT_TRUE(orphan->setValue(1.0f));
}

TEST_F(PresetTree, EmptyGetterRaises)
{
    FloatObject unbound(data->audiblePreset, nullptr, nullptr, 0, 0, nullptr);
    EXPECT_THROW(unbound.value(), std::bad_function_call);
    EXPECT_THROW(unbound.setValue(1.0f), std::bad_function_call);
}

TEST_F(PresetTree, BindingHandsAccessorsOnlyToTheSameType)
{
    using pelkotest::MirrorObject;
    auto same = std::make_shared<MirrorObject<DEVICE_PRESET, float>>(data->audiblePreset, 8, 0, 0);
    // Both sides are DEVICE_PRESET and float, so the device object receives gain0's getter and
    // setter and reaches channel 0, band 0.
    gain0->setObject(same);
    EXPECT_EQ(gain0->object(), same);
    EXPECT_TRUE(gain0->hasObjectFlag(8));
    // Flags are tested as a mask: 8 shares no bit with 1 | 32, which is 33.
    EXPECT_FALSE(gain0->hasObjectFlag(1 | 32));

    // The device object now reaches the same field: a "read" value is fetched into it.
    same->updateValue(7.5f);
    int changedEmitted = 0;
    same->changed.connect([&] {
        ++changedEmitted;
        EXPECT_EQ(data->audiblePreset.channel[0].userEq[0].gain, 0.0f); // still the old value
    });
    EXPECT_TRUE(same->fetch());
    EXPECT_EQ(changedEmitted, 1);
    EXPECT_EQ(data->audiblePreset.channel[0].userEq[0].gain, 7.5f);
    EXPECT_FALSE(same->fetch());
    EXPECT_EQ(changedEmitted, 1);

    // The channel block's device object carries the member: it keeps its own (empty) accessors.
    auto record = std::make_shared<MirrorObject<PelkoData, OUTPUTCHAN_PRESET>>(*data, 8, 0, 0);
    // Record and field types differ from gain1's, so the object is bound but gets no accessors,
    // and test() raises on the empty getter.
    gain1->setObject(record);
    EXPECT_EQ(gain1->object(), record);
    EXPECT_FALSE(record->getter);
    EXPECT_THROW(record->test(), std::bad_function_call);

    gain0->setObject(nullptr);
    EXPECT_FALSE(gain0->object());
    EXPECT_FALSE(gain0->hasObjectFlag(0xFFFFFFFF));
}
