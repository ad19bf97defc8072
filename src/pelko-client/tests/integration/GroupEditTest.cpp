// Groups over the real stack: a placed amplifier type, a configuration group holding its channel A
// with a speaker-setting edit that the server stores within its limits, and a control group made
// from it whose tile on the operate screen carries a gain to the server and back.

#include "ProductStack.h"

#include <pelko-client/entity/AmplifierType.h>
#include <pelko-client/entity/ConfigGroupPeqScreenState.h>
#include <pelko-client/entity/ConfigGroupScreenState.h>
#include <pelko-client/entity/ControlGroupScreenState.h>
#include <pelko-client/entity/Equalizer.h>
#include <pelko-client/entity/EqualizerFilter.h>
#include <pelko-client/entity/OperateScreenGroup.h>
#include <pelko-client/entity/OperateScreenState.h>
#include <pelko-client/entity/RelativeFader.h>

#include <pelko-server/entity/Entities.h>

#include <quibelserver-common/Uuid.h>

using namespace integration;

namespace {

boost::uuids::uuid serverId(const QUuid& id)
{
    return quibel::server::UuidFromS(id.toString(QUuid::WithoutBraces).toStdString());
}

// The first filter of the bank that its point's event has filled.
QSharedPointer<EqualizerFilter> firstLoadedFilter(const ProductClient& c, Equalizer& bank)
{
    for (const auto& row : bank.getEqualizerFilters()) {
        auto filter = c.entities.getById<EqualizerFilter>(row.id());
        if (filter && filter->visible() && !filter->eqFilterServerId().isNull())
            return filter;
    }
    return {};
}

} // namespace

TEST(GroupEdit, SpeakerSettingGainIsLimitedAndAControlGroupTileCarriesItsGain)
{
    Stack s;
    ProductClient& c = s.client;
    ASSERT_TRUE(until([&] { return c.ready(); }));

    // An amplifier type into slot 1: a placeholder with its two channels.
    QUuid type;
    ASSERT_TRUE(until([&] { return !(type = typeOfModel(c, QStringLiteral("TA-120"))).isNull(); }));
    c.dispatch(DropAmplifierTypeIntoRackSlotAction(type, 1));
    AmplifierRackSlot* slot = c.slot(1);
    ASSERT_TRUE(until([&] {
        return slot->state() == AmplifierRackSlotState::TEMPLATE && !slot->channelAId().isNull() &&
               !slot->channelBId().isNull();
    }));

    // A new configuration group, selected on its creation, takes channel A.
    const auto config = c.entities.getByAlias<ConfigGroupScreenState>(ConfigGroupScreenState::ALIAS);
    c.dispatch(SwitchToConfigGroupScreenAction());
    ASSERT_EQ(c.app->activeScreen(), Screen::CONFIGGROUP);
    c.dispatch(AddConfigGroupAction());
    ASSERT_TRUE(until([&] { return config->showContent() && !config->configGroupServerId().isNull(); }));
    const QUuid group = config->configGroupServerId();
    c.dispatch(SetConfigGroupChannelAction(slot->channelAId(), true));
    ASSERT_TRUE(until([&] { return slot->channelAGroupState() == AmplifierRackSlotChannelGroupState::SELECTED; }));
    EXPECT_NE(slot->channelBGroupState(), AmplifierRackSlotChannelGroupState::SELECTED);
    EXPECT_TRUE(config->isConfigGroupUsed());

    // Its speaker setting: a gain of 15 is sent as 12, stored so and shown from the server's event.
    const auto peqScreen = c.entities.getByAlias<ConfigGroupPeqScreenState>(ConfigGroupPeqScreenState::ALIAS);
    c.dispatch(SwitchToConfigGroupPeqScreenAction(group, QStringLiteral("peq")));
    ASSERT_EQ(c.app->activeScreen(), Screen::CONFIGGROUPPEQ);
    Equalizer* peq = peqScreen->speakerSettingPeq();
    QSharedPointer<EqualizerFilter> filter;
    ASSERT_TRUE(until([&] { return peq->show() && (filter = firstLoadedFilter(c, *peq)) != nullptr; }));
    ASSERT_NE(filter->gain(), 12.0);
    const QUuid point = filter->eqFilterServerId();
    c.dispatch(SetEqFilterGainAction(point, 15.0));
    EXPECT_TRUE(until([&] { return c.app->projectDirtyFlag(); }));
    ASSERT_TRUE(until([&] { return Watch::has(c.watch.pointGains, point, 12.0); }));
    EXPECT_FALSE(Watch::has(c.watch.pointGains, point, 15.0));
    EXPECT_DOUBLE_EQ(filter->gain(), 12.0);
    double stored = 0.0;
    s.server.onWorker([&] {
        if (auto* p = s.server.db().get<pelko::server::PEQFilterPoint>(serverId(point)))
            stored = p->getGain();
    });
    EXPECT_DOUBLE_EQ(stored, 12.0);

    // A control group made from the configuration group: the control-group screen shows it.
    const auto control = c.entities.getByAlias<ControlGroupScreenState>(ControlGroupScreenState::ALIAS);
    c.dispatch(SwitchToConfigGroupScreenAction());
    ASSERT_TRUE(until([&] { return config->showContent() && config->configGroupServerId() == group; }));
    c.dispatch(AddControlGroupFromConfigGroupAction());
    EXPECT_EQ(c.app->activeScreen(), Screen::CONTROLGROUP);
    // The group's later events bring the channel over.
    ASSERT_TRUE(until([&] {
        return control->showContent() && !control->isControlGroupServerIdConfirmPending() &&
               control->isControlGroupUsed() &&
               slot->channelAGroupState() == AmplifierRackSlotChannelGroupState::SELECTED;
    }));
    const QUuid controlGroup = control->controlGroupServerId();
    EXPECT_FALSE(controlGroup.isNull());
    EXPECT_NE(slot->channelBGroupState(), AmplifierRackSlotChannelGroupState::SELECTED);

    // Its tile on the operate screen shows once fader and meter are confirmed.
    const auto operate = c.entities.getByAlias<OperateScreenState>(OperateScreenState::ALIAS);
    c.dispatch(SwitchToOperateScreenAction());
    QSharedPointer<OperateScreenGroup> tile;
    ASSERT_TRUE(until([&] {
        tile = c.entities.findFirst<OperateScreenGroup>(
            [&](OperateScreenGroup* g) { return g->controlGroupServerId() == controlGroup; });
        return operate->showContent() && tile && tile->show();
    }));
    EXPECT_EQ(tile->channelCount(), 1);
    RelativeFader* fader = tile->relativeFader();
    const QUuid faderId = fader->relativeFaderServerId();
    ASSERT_FALSE(faderId.isNull());
    ASSERT_NE(fader->gain(), -10.0);

    // The gain shows at once; the server's fader event confirms it.
    c.dispatch(SetControlGroupGainAction(faderId, -10.0));
    EXPECT_DOUBLE_EQ(fader->gain(), -10.0);
    ASSERT_TRUE(until([&] { return Watch::has(c.watch.faderGains, faderId, -10.0); }));
    EXPECT_DOUBLE_EQ(fader->gain(), -10.0);
    double faderGain = 0.0;
    s.server.onWorker([&] {
        if (auto* f = s.server.db().get<pelko::server::RelativeFader>(serverId(faderId)))
            faderGain = f->getGain();
    });
    EXPECT_DOUBLE_EQ(faderGain, -10.0);
}
