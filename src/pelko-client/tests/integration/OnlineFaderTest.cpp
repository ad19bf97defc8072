// A control group's fader against what the amplifier plays, over the real stack: the project
// holds the group and both channels of a simulated amplifier at -6.5 dB while the amplifier, never
// written, plays 0 dB. Going online reading, the channels show 0 dB and the group shows that it
// no longer agrees; moving the group by 1 dB moves the amplifier by no more than that, and
// resolving brings the channels to the group.

#include "ProductStack.h"

#include <pelko-client/entity/ControlGroupScreenState.h>
#include <pelko-client/entity/OperateScreenGroup.h>
#include <pelko-client/entity/OperateScreenState.h>
#include <pelko-client/entity/RelativeFader.h>

#include <pelko-server/entity/Entities.h>

#include <quibeldevices-pelko-simulator/FactoryFresh.h>
#include <quibeldevices-pelko-simulator/PtyAmplifierSimulator.h>

#include <cmath>

using namespace integration;

namespace {

namespace sim = quibel::devices::tbx::sim;

std::unique_ptr<sim::PtyAmplifierSimulator> freshAmplifier(const QTemporaryDir& folder, const std::string& serial)
{
    sim::AmplifierIdentity identity;
    identity.serial = serial;
    identity.device = "Helvanor TA-120";
    auto simulator = sim::PtyAmplifierSimulator::atLink(folder.filePath(QString::fromStdString(serial)).toStdString(), identity);
    sim::loadFactoryPresets(*simulator);
    return simulator;
}

// What the project holds of a channel's fader.
struct ChannelFader {
    double gain = -1000;
    double position = -1000;
    bool consistent = false;
};

ChannelFader channelFader(ProductServer& server, unsigned int index)
{
    ChannelFader f;
    server.onWorker([&] {
        for (const pelko::server::AmplifierChannel* channel : server.db().all<pelko::server::AmplifierChannel>())
            if (channel->getIndex() == index && channel->getFader()) {
                f.gain = channel->getFader()->getGain();
                f.position = channel->getFader()->getUigain();
                f.consistent = channel->getFader()->getGainConsistent();
            }
    });
    return f;
}

// Reads of the preset fingerprint since the log was cleared.
std::size_t fingerprintReads(const sim::PtyAmplifierSimulator& simulator)
{
    const auto frames = parameterFrames(simulator);
    return std::size_t(std::count_if(frames.begin(), frames.end(),
                                     [](const ParameterFrame& f) { return f.kind == 1 && f.objectId == 15; }));
}

} // namespace

TEST(OnlineFader, AGroupThatNoLongerAgreesAfterReadingShowsItAndMovesTheAmplifierByNoMoreThanTheMove)
{
    QTemporaryDir folder;
    auto amplifier = freshAmplifier(folder, "FDR00001");
    Stack s{{amplifier->linkPath()}};
    ProductClient& c = s.client;
    ASSERT_TRUE(until([&] { return c.ready(); }));
    const auto found = discoveredDevice(c);
    ASSERT_TRUE(found);
    c.dispatch(DropDiscoveredDeviceIntoRackSlotAction(found->id(), 1));
    AmplifierRackSlot* slot = c.slot(1);
    ASSERT_TRUE(until([&] { return slot->state() == AmplifierRackSlotState::DEVICE && slot->discovered(); }));

    // A control group of both channels, offline, at -6.5 dB.
    const auto control = c.entities.getByAlias<ControlGroupScreenState>(ControlGroupScreenState::ALIAS);
    c.dispatch(SwitchToControlGroupScreenAction());
    c.dispatch(AddControlGroupAction());
    ASSERT_TRUE(until([&] {
        return control->showContent() && !control->isControlGroupServerIdConfirmPending()
            && !control->controlGroupServerId().isNull();
    }));
    const QUuid groupId = control->controlGroupServerId();
    c.dispatch(SetControlGroupChannelAction(slot->channelAId(), true));
    c.dispatch(SetControlGroupChannelAction(slot->channelBId(), true));
    c.dispatch(SwitchToOperateScreenAction());
    QSharedPointer<OperateScreenGroup> tile;
    ASSERT_TRUE(until([&] {
        tile = c.entities.findFirst<OperateScreenGroup>(
            [&](OperateScreenGroup* g) { return g->controlGroupServerId() == groupId; });
        return tile && tile->show() && tile->channelCount() == 2 && !tile->relativeFader()->relativeFaderServerId().isNull();
    }));
    RelativeFader* group = tile->relativeFader();
    const QUuid faderId = group->relativeFaderServerId();
    c.dispatch(SetControlGroupGainAction(faderId, -6.5));
    ASSERT_TRUE(until([&] { return channelFader(s.server, 0).gain == -6.5 && channelFader(s.server, 1).gain == -6.5; }));
    ASSERT_EQ(heldPreset(*amplifier).channel[0].level, 0.0f);

    // Online reading: the channels play 0 dB and show it; the group at -6.5 dB no longer agrees.
    c.dispatch(GoOnlineAction(false));
    ASSERT_TRUE(until([&] { return c.app->online() && slot->online(); }));
    ASSERT_TRUE(until([&] { return channelFader(s.server, 0).gain == 0.0 && channelFader(s.server, 1).gain == 0.0; }));
    for (unsigned int channel : {0u, 1u}) {
        const ChannelFader f = channelFader(s.server, channel);
        EXPECT_EQ(f.position, 0.0) << "channel " << channel;
        EXPECT_FALSE(f.consistent) << "channel " << channel;
    }
    EXPECT_TRUE(until([&] { return !group->gainConsistent(); })) << "the group claims to agree with its channels";
    EXPECT_DOUBLE_EQ(group->gain(), -6.5);

    // The group down by 1 dB: the amplifier follows by 1 dB, not to the group's -7.5 dB.
    c.dispatch(SetControlGroupGainAction(faderId, -7.5));
    ASSERT_TRUE(until([&] { return heldPreset(*amplifier).channel[0].level != 0.0f; })) << "the move never arrived";
    amplifier->clearLog();
    EXPECT_TRUE(until([&] { return fingerprintReads(*amplifier) >= 3; }));
    for (int channel : {0, 1})
        EXPECT_FLOAT_EQ(heldPreset(*amplifier).channel[channel].level, -1.0f) << "channel " << channel;
    EXPECT_FALSE(group->gainConsistent());

    // Resolving brings both channels to the group, and then they agree.
    c.dispatch(ResolveGroupErrorsAction(groupId));
    EXPECT_TRUE(until([&] {
        const auto preset = heldPreset(*amplifier);
        return preset.channel[0].level == -7.5f && preset.channel[1].level == -7.5f && group->gainConsistent();
    })) << "resolving did not settle the group";
    EXPECT_TRUE(channelFader(s.server, 0).consistent);
    c.dispatch(GoOfflineAction());
    EXPECT_TRUE(until([&] { return !c.app->online() && !slot->online(); }));
}
