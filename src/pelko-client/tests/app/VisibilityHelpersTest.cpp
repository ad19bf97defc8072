// The visibility helpers on real entities in a real entity context.

#include <pelko-client/app/VisibilityHelpers.h>
#include <pelko-client/entity/AmplifierRackSlot.h>
#include <pelko-client/entity/OperatePeqScreenState.h>
#include <pelko-client/entity/OperateScreenState.h>
#include <pelko-client/entity/RackScreenDeviceDiscoveryEntry.h>

#include <gtest/gtest.h>

using namespace pelko::client;

namespace {

// Attached to the context because updateDiscoveredDeviceVisibility is given nothing but the
// context and has to find the entry there. The returned pointer lets a test read visible() after
// each update.
QSharedPointer<RackScreenDeviceDiscoveryEntry> entry(quibel::client::EntityContext& context, const char* serial)
{
    auto e = RackScreenDeviceDiscoveryEntry::create();
    e->setSerialNumber(QString::fromLatin1(serial));
    context.attach(e);
    return e;
}

// GoogleTest builds the fixture anew for each test, so the context and the tile list start empty.
// The list refers to its tiles by id and looks them up in this context, which is why a tile can
// vanish while its row remains.
struct OperateTiles : ::testing::Test {
    quibel::client::EntityContext context;
    QSharedPointer<OperateScreenState> state = OperateScreenState::create();

    // Attaches before adding, since the list receives just the context and the id. The default of
    // two channels makes a tile that can be shown, so tests about order or counting pass the index
    // alone.
    QSharedPointer<OperateScreenGroup> tile(int index, int channelCount = 2)
    {
        auto group = OperateScreenGroup::create();
        group->setIndex(index);
        group->setChannelCount(channelCount);
        context.attach(group);
        state->operateScreenGroups()->add(&context, group->getId());
        return group;
    }
    // A row whose group has left the context reads as -1, which no tile here uses as its index.
    std::vector<int> order() const
    {
        std::vector<int> indices;
        for (auto row : state->operateScreenGroups()->items()) {
            const auto group = row.get();
            indices.push_back(group ? group->index() : -1);
        }
        return indices;
    }
};

} // namespace

TEST(DiscoveredDeviceVisibility, ADeviceInARackSlotIsHiddenUntilTheSlotIsCleared)
{
    quibel::client::EntityContext context;
    QList<QSharedPointer<AmplifierRackSlot>> rack;
    for (const QUuid& id : AmplifierRackSlot::fixedIds()) {
        auto slot = AmplifierRackSlot::create(id);
        // The size is read before the slot is appended, so the first slot gets SN1 and rack[2]
        // gets SN3, the serial inRack carries below.
        slot->setSerialnumber(QStringLiteral("SN%1").arg(rack.size() + 1));
        context.attach(slot);
        rack.append(slot);
    }
    const auto inRack = entry(context, "SN3");
    const auto elsewhere = entry(context, "X9");
    const auto unnamed = entry(context, "");
    // Differs from the fourth slot's SN4 in case alone and must stay visible: serials are compared
    // exactly.
    const auto caseDiffers = entry(context, "sn4");

    updateDiscoveredDeviceVisibility(context);
    EXPECT_FALSE(inRack->visible());
    EXPECT_TRUE(elsewhere->visible());
    EXPECT_TRUE(unnamed->visible());
    EXPECT_TRUE(caseDiffers->visible());

    // A cleared slot has an empty serial: the device is offered again. An entry without a
    // serial (a port closed to the user) is in no slot, empty ones included: it stays shown.
    rack[2]->reset();
    updateDiscoveredDeviceVisibility(context);
    EXPECT_TRUE(inRack->visible());
    EXPECT_TRUE(unnamed->visible());
}

TEST_F(OperateTiles, ATileShowsOnceItsIdsAreConfirmedAndItHasChannels)
{
    struct Case {
        bool faderPending;
        bool meterPending;
        int channelCount;
        bool shown;
    };
    // The first row meets all three conditions, the next three break one each, and the last breaks
    // them all.
    const Case cases[] = {
        {false, false, 2, true}, {true, false, 2, false}, {false, true, 2, false}, {false, false, 0, false},
        {true, true, 0, false},
    };
    // With one tile expected, the content is shown exactly when this tile is, so both checks in
    // the loop use the same expected value.
    state->setExpectedGroupCount(1);
    const auto group = tile(0);
    for (const Case& c : cases) {
        // One tile serves all the rows, so a null id has to withdraw what an earlier row
        // requested; a random id is a request still waiting for its confirmation.
        group->relativeFader()->requestRelativeFaderServerId(c.faderPending ? QUuid::createUuid() : QUuid());
        group->vU()->requestVuServerId(c.meterPending ? QUuid::createUuid() : QUuid());
        group->setChannelCount(c.channelCount);
        updateGroupVisibility(*state, *group);
        EXPECT_EQ(group->show(), c.shown) << c.faderPending << c.meterPending << c.channelCount;
        EXPECT_EQ(state->showContent(), c.shown);
    }
}

TEST_F(OperateTiles, ContentWaitsForEveryExpectedTileWhichThenSortByIndex)
{
    state->setExpectedGroupCount(3);
    const auto second = tile(2);
    const auto first = tile(1);
    updateGroupVisibility(*state, *second);
    updateGroupVisibility(*state, *first);
    // Two of the three expected tiles are in the list, so the sort must leave them as they were
    // added: 2, 1. Both tiles are marked shown already; the content alone waits.
    sortGroupsWhenComplete(*state);
    EXPECT_TRUE(second->show() && first->show());
    EXPECT_FALSE(state->showContent());
    EXPECT_EQ(order(), (std::vector<int>{2, 1}));

    const auto third = tile(0);
    // The third row completes the list, so 2, 1, 0 becomes 0, 1, 2. The content still needs the
    // visibility update that follows.
    sortGroupsWhenComplete(*state);
    updateGroupVisibility(*state, *third);
    EXPECT_EQ(order(), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(state->showContent());
}

TEST_F(OperateTiles, NoShownTileHidesTheContentAndAGoneTileCountsAsHidden)
{
    state->setExpectedGroupCount(2);
    const auto empty = tile(0, 0);
    auto gone = tile(1);
    updateGroupVisibility(*state, *gone);
    EXPECT_TRUE(state->showContent());

    // Detaching and dropping the test's own pointer ends the tile, but its row stays in the list
    // and still counts toward the two expected.
    context.detach(gone->getId());
    gone.reset();
    // Updating the remaining tile looks at both rows again: one has no channels, one is gone, so
    // nothing is shown and the content goes off.
    updateGroupVisibility(*state, *empty);
    EXPECT_FALSE(state->showContent());
}

TEST_F(OperateTiles, AGoneTileSortsLast)
{
    state->setExpectedGroupCount(4);
    // The returned pointer is dropped at once; the context keeps the tile alive, or order() would
    // read -1 for it.
    tile(3);
    auto gone = tile(0);
    tile(2);
    tile(1);
    // This tile had index 0 and would come first if its old index still counted.
    context.detach(gone->getId());
    gone.reset();

    sortGroupsWhenComplete(*state);
    EXPECT_EQ(order(), (std::vector<int>{1, 2, 3, -1}));
}

TEST(OperatePeqShowContent, WaitsForTheGroupFaderAndTheSelectedBlockOnly)
{
    struct Case {
        const char* what;
        bool groupPending, faderPending, eqPending, delayPending, meterPending;
        bool peq, geq, delay;
        bool shown;
    };
    // The bank and delay rows repeat one pending request under different modes: a pending bank
    // hides the content with peq or geq selected but not with delay, and a pending delay does the
    // reverse.
    const Case cases[] = {
        {"all confirmed", false, false, false, false, false, true, false, false, true},
        {"group pending", true, false, false, false, false, true, false, false, false},
        {"fader pending", false, true, false, false, false, true, false, false, false},
        {"peq waits for its bank", false, false, true, false, false, true, false, false, false},
        {"geq waits for its bank", false, false, true, false, false, false, true, false, false},
        {"delay mode ignores the bank", false, false, true, false, false, false, false, true, true},
        {"delay mode waits for the delay", false, false, false, true, false, false, false, true, false},
        {"eq mode ignores the delay", false, false, false, true, false, true, false, false, true},
        {"the meter is never waited for", false, false, false, false, true, false, true, false, true},
    };
    for (const Case& c : cases) {
        // A new state for each row: updateShowContent does not turn the content off, so a state
        // shown by one row would stay shown in the next.
        auto state = OperatePeqScreenState::create();
        const auto pendingIf = [](bool pending) { return pending ? QUuid::createUuid() : QUuid(); };
        state->requestControlGroupServerId(pendingIf(c.groupPending));
        state->relativeFader()->requestRelativeFaderServerId(pendingIf(c.faderPending));
        state->equalizer()->requestEqBankServerId(pendingIf(c.eqPending));
        state->delay()->requestDelayServerId(pendingIf(c.delayPending));
        state->vU()->requestVuServerId(pendingIf(c.meterPending));
        state->setPeqSelected(c.peq);
        state->setGeqSelected(c.geq);
        state->setDelaySelected(c.delay);
        updateShowContent(*state);
        EXPECT_EQ(state->showContent(), c.shown) << c.what;
    }
}

TEST(OperatePeqShowContent, NeverTurnsTheContentOff)
{
    auto state = OperatePeqScreenState::create();
    state->setShowContent(true);
    // In the table above a pending group keeps the content hidden; here it was on before the
    // request, and the update must leave it on.
    state->requestControlGroupServerId(QUuid::createUuid());
    updateShowContent(*state);
    EXPECT_TRUE(state->showContent());
}
