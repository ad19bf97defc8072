// The rack, amplifier and supervision screen handlers at the Hux boundary, with the
// application handler in front of them as in the product.

#include "HandlerFixture.h"

#include <pelko-client/entity/FaultJournalEntry.h>
#include <pelko-client/entity/SupervisionScreenState.h>

#include <QDateTime>

#include <functional>
#include <tuple>

using namespace handlertest;

namespace {

QUuid newId()
{
    return QUuid::createUuid();
}

// A null serial is left out of the payload altogether, which is how the tests make a device
// without a serial number. An empty but non-null string would still be written as a field.
QByteArray discoveredDevice(const QUuid& id, const QString& serial, const QString& name = QStringLiteral("Found"))
{
    auto p = fbs::DiscoveredDeviceQBean::create();
    p->setId(id);
    if (!serial.isNull())
        p->setSerialNumber(serial);
    p->setName(name);
    return p->toByteArray();
}

// Gives the same text as describe() in the fixture: the resource, one space, the id without
// braces. A null id still yields a target made of zeros, so it can be told from a read of all,
// whose text is the bare resource.
QString target(const QString& resource, const QUuid& id)
{
    return resource + QLatin1Char(' ') + id.toString(QUuid::WithoutBraces);
}

// The state is looked up by its alias on each call, so the tests ask again after an event or a
// screen switch instead of keeping the model pointer.
RackScreenDeviceDiscoveryEntryProxyListModel* discovered(Scenario& s)
{
    return s.entities.getByAlias<RackScreenState>(RackScreenState::ALIAS)->rackScreenDeviceDiscoveryEntrys();
}

} // namespace

// The amplifier screen is made active before blocking, so that a refused switch and an allowed one
// both show in activeScreen(). Starting from the rack, the last switch would prove nothing.
TEST(ScreenHandlers, WhileBlockedOnlyTheRackSwitchPasses)
{
    Scenario s;
    s.loadedProject();
    s.dispatcher.dispatch(SwitchToAmplifierScreenAction());
    EXPECT_EQ(s.app->activeScreen(), Screen::AMPLIFIER);
    s.app->setBlockInteraction(true);
    s.dispatcher.dispatch(SwitchToSupervisionScreenAction());
    EXPECT_EQ(s.app->activeScreen(), Screen::AMPLIFIER);
    s.dispatcher.dispatch(SwitchToRackScreenAction());
    EXPECT_EQ(s.app->activeScreen(), Screen::RACK);
    // Without any project too.
    Scenario fresh;
    // No application state was delivered to this second scenario, and its constructor has already
    // read the client's first request. The device read checked below is therefore what entering
    // the rack sent.
    fresh.dispatcher.dispatch(SwitchToRackScreenAction());
    EXPECT_EQ(fresh.app->activeScreen(), Screen::RACK);
    EXPECT_EQ(fresh.requestTexts(), QStringList({AppConstants::RESOURCE_DISCOVEREDDEVICE}));
}

// The device and the amplifier have different ids and share only the serial number SN-1, so that
// is what ties them together. The entry stays in the context while hidden, and the same object
// becomes visible again.
TEST(RackScreenHandler, DeviceInASlotIsHiddenUntilItsAmplifierLeaves)
{
    Scenario s;
    s.loadedProject();
    const QUuid device = newId(), amp = newId();
    s.changed(AppConstants::RESOURCE_DISCOVEREDDEVICE, device, discoveredDevice(device, QStringLiteral("SN-1")));
    // The second event carries the same id with another name: it must update the existing row, so
    // the count stays 1.
    s.changed(AppConstants::RESOURCE_DISCOVEREDDEVICE, device, discoveredDevice(device, QStringLiteral("SN-1"), "Renamed"));
    ASSERT_EQ(discovered(s)->rowCount(), 1);
    auto entry = s.entities.getById<RackScreenDeviceDiscoveryEntry>(device);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->deviceName(), QStringLiteral("Renamed"));
    EXPECT_TRUE(entry->visible());
    s.changed(AppConstants::RESOURCE_AMPLIFIER, amp, amplifier(amp, 1, QStringLiteral("SN-1")));
    EXPECT_FALSE(entry->visible());
    s.removed(AppConstants::RESOURCE_AMPLIFIER, amp);
    EXPECT_TRUE(entry->visible());
    // Without a serial number: dropped.
    const QUuid bare = newId();
    s.changed(AppConstants::RESOURCE_DISCOVEREDDEVICE, bare, discoveredDevice(bare, QString()));
    EXPECT_EQ(discovered(s)->rowCount(), 1);
    s.removed(AppConstants::RESOURCE_DISCOVEREDDEVICE, device);
    EXPECT_EQ(discovered(s)->rowCount(), 0);
    // The entity has to leave the context as well as the list, or a removed device could still be
    // found by its id.
    EXPECT_FALSE(s.entities.contains(device));
}

TEST(RackScreenHandler, EventsForAnotherScreenAreDroppedAndLeavingEmptiesTheList)
{
    Scenario s;
    s.loadedProject();
    const QUuid first = newId(), late = newId();
    s.changed(AppConstants::RESOURCE_DISCOVEREDDEVICE, first, discoveredDevice(first, QStringLiteral("SN-1")));
    s.dispatcher.dispatch(SwitchToSupervisionScreenAction());
    EXPECT_EQ(discovered(s)->rowCount(), 0);
    EXPECT_FALSE(s.entities.contains(first));
    // The supervision screen is active here, so this event must not create an entity that the rack
    // screen would later have to clean up.
    s.changed(AppConstants::RESOURCE_DISCOVEREDDEVICE, late, discoveredDevice(late, QStringLiteral("SN-2")));
    EXPECT_FALSE(s.entities.contains(late));
    // Reads off what entering the supervision screen sent, so the exact comparison below sees the
    // rack's request alone.
    s.requests();
    s.dispatcher.dispatch(SwitchToRackScreenAction());
    // Entering asks for every device again.
    EXPECT_EQ(s.requestTexts(), QStringList({AppConstants::RESOURCE_DISCOVEREDDEVICE}));
}

TEST(RackScreenHandler, DropsDeletionAndIdentifyGoToTheWorkflowOnTheRackScreenOnly)
{
    const QUuid id = newId();
    // The action is wrapped in a function because it is dispatched twice, first on the rack screen
    // and then on another. The lambdas capture id by reference, so id has to outlive the cases.
    struct Case {
        std::function<void(quibel::client::ActionDispatcher&)> act;
        QString path;
    };
    // The id is random and belongs to no entity in the scenario, yet a request is expected on the
    // rack screen. The comparison covers the workflow path and not the payload, so the slot number
    // 2 and the flag are not checked.
    const std::vector<Case> cases = {
        {[&](auto& d) { d.dispatch(DropAmplifierTypeIntoRackSlotAction(id, 2)); }, "/createAmplifierTypeInRack"},
        {[&](auto& d) { d.dispatch(DropDiscoveredDeviceIntoRackSlotAction(id, 2)); }, "/createAmplifierInRack"},
        {[&](auto& d) { d.dispatch(DropAmplifierIntoRackSlotAction(id, 2)); }, "/rearrangeAmplifierInRack"},
        {[&](auto& d) { d.dispatch(DeleteAmplifierFromRackSlotAction(id)); }, "/deleteAmplifierFromRack"},
        {[&](auto& d) { d.dispatch(IdentifyAmplifierInRackAction(id, true)); }, "/identifyAmp"},
        {[&](auto& d) { d.dispatch(IdentifyDiscoveredDeviceAction(id, true)); }, "/identifyDiscoveredDevice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Scenario s;
        s.loadedProject();
        c.act(s.dispatcher);
        EXPECT_EQ(s.requestTexts(), QStringList({AppConstants::RESOURCE_WORKFLOW + QLatin1Char(' ') + c.path}));
        // Another screen active: refused.
        s.dispatcher.dispatch(SwitchToSupervisionScreenAction());
        // Without this the supervision screen's own reads would still be queued, and the check for
        // no requests would fail for the wrong reason.
        s.requests();
        c.act(s.dispatcher);
        EXPECT_TRUE(s.requestTexts().isEmpty());
    }
}

TEST(AmplifierScreenHandler, EnterPicksTheShownAmplifierAndItsEventsFillTheState)
{
    Scenario s;
    s.loadedProject();
    auto state = s.entities.getByAlias<AmplifierScreenState>(AmplifierScreenState::ALIAS);
    // An empty rack: nothing requested, nothing shown.
    s.dispatcher.dispatch(SwitchToAmplifierScreenAction());
    EXPECT_TRUE(s.requestTexts().isEmpty());
    EXPECT_FALSE(state->showContent());
    s.dispatcher.dispatch(SwitchToRackScreenAction());
    const QUuid a = newId(), b = newId(), update = newId();
    // The amplifier in slot 5 arrives before the one in slot 2, yet the one in slot 2 is picked on
    // entry. Being first to arrive therefore does not decide the choice.
    s.changed(AppConstants::RESOURCE_AMPLIFIER, b, amplifier(b, 5, QStringLiteral("SN-5")));
    s.changed(AppConstants::RESOURCE_AMPLIFIER, a, amplifier(a, 2, QStringLiteral("SN-2")));
    s.requests();
    s.dispatcher.dispatch(SwitchToAmplifierScreenAction());
    EXPECT_EQ(s.requestTexts(), QStringList({target(AppConstants::RESOURCE_AMPLIFIER, a)}));
    // Edits wait for the confirmation.
    s.dispatcher.dispatch(ChangeAmpliferNameAction(QStringLiteral("Early")));
    EXPECT_TRUE(s.requestTexts().isEmpty());
    // Built by hand because the fixture's amplifier() sets neither the state nor the firmware
    // update id. This first event for the requested amplifier is the confirmation: it shows the
    // content, and its firmware update id leads to one further read.
    auto p = fbs::AmplifierQBean::create();
    p->setId(a);
    p->setName(QStringLiteral("Left"));
    p->setState(1);
    p->setFirmwareUpdate(update);
    s.changed(AppConstants::RESOURCE_AMPLIFIER, a, p->toByteArray());
    EXPECT_TRUE(state->showContent());
    EXPECT_EQ(state->deviceName(), QStringLiteral("Left"));
    EXPECT_TRUE(state->firmwareUpdatePossible());
    EXPECT_EQ(s.requestTexts(), QStringList({target(AppConstants::RESOURCE_FIRMWAREUPDATE, update)}));
    // Clearing the log goes to the firmware update, a rename to the amplifier.
    s.dispatcher.dispatch(ClearFirmwareLogAction());
    EXPECT_EQ(s.requestTexts(), QStringList({target(AppConstants::RESOURCE_FIRMWAREUPDATE, update)}));
    s.dispatcher.dispatch(ChangeAmpliferNameAction(QStringLiteral("Stage left")));
    // The new name shows at once, before any server event confirms it.
    EXPECT_EQ(state->deviceName(), QStringLiteral("Stage left"));
    // The text holds resource and target but not the kind of request, so a rename looks the same
    // here as the read made on entry. Reading off the requests between steps is what keeps the two
    // apart.
    EXPECT_EQ(s.requestTexts(), QStringList({target(AppConstants::RESOURCE_AMPLIFIER, a)}));
    // An event of another amplifier changes nothing.
    auto other = fbs::AmplifierQBean::create();
    other->setId(b);
    other->setName(QStringLiteral("Right"));
    s.changed(AppConstants::RESOURCE_AMPLIFIER, b, other->toByteArray());
    EXPECT_EQ(state->deviceName(), QStringLiteral("Stage left"));
    // An empty slot: its null id is read, the name cleared at once.
    s.requests();
    s.dispatcher.dispatch(SelectAmplifierDeviceAction(7));
    // QString compares a null and an empty string as equal, so either form of a cleared name
    // passes.
    EXPECT_EQ(state->deviceName(), QString());
    EXPECT_EQ(s.requestTexts(), QStringList({target(AppConstants::RESOURCE_AMPLIFIER, QUuid())}));
}

TEST(AmplifierScreenHandler, FirmwareDirectoryIsAFileUrl)
{
    Scenario s;
    const QString dir = s.entities.getByAlias<AmplifierScreenState>(AmplifierScreenState::ALIAS)->firmwareDirectory();
    EXPECT_TRUE(dir.startsWith(QStringLiteral("file:///"))) << dir.toStdString();
    EXPECT_FALSE(dir.startsWith(QStringLiteral("file:////"))) << dir.toStdString();
    EXPECT_FALSE(s.app->helpFilePath().startsWith(QStringLiteral("file:////")));
    EXPECT_TRUE(s.app->helpFilePath().endsWith(QStringLiteral("/QuickStartGuide.pdf")));
}

namespace {

// Ids made up for the server's side, kept so that later events and expected reads can name them.
// channels[0] is what a slot holds as channel A and channels[1] as channel B.
struct Rack {
    struct Channel {
        QUuid id, vu, fader, peq, geq, delay, flags;
    };
    struct Amp {
        QUuid id;
        int index;
        std::array<Channel, 2> channels;
    };
    std::vector<Amp> amps;
};

// The error flags id is not kept: amplifier() makes a new one on each call, so two events for the
// same amplifier differ in it and a test cannot predict the read it causes.
QByteArray rackAmplifier(const Rack::Amp& amp, const QString& preset)
{
    return amplifier(amp.id, amp.index, QStringLiteral("SN"), {amp.channels[0].id, amp.channels[1].id}, preset);
}

// Only index 1 is marked as edited, so channel B is expected to show "edited" in place of the name
// "Mid".
QByteArray channel(const Rack::Channel& c, int index)
{
    auto p = fbs::AmplifierChannelQBean::create();
    p->setId(c.id);
    p->setIndex(index);
    p->setVu(c.vu);
    p->setFader(c.fader);
    p->setPeq(c.peq);
    p->setGeq(c.geq);
    p->setDelay(c.delay);
    p->setErrorFlags(c.flags);
    p->setInputRouting(QStringLiteral("A"));
    p->setSpeakerSettingsName(QStringLiteral("Mid"));
    p->setSpeakerSettingEdited(index == 1);
    return p->toByteArray();
}

// Three amplifiers in slots 1, 4 and 8, the supervision screen entered and its reads answered.
Rack superviseThree(Scenario& s)
{
    Rack rack;
    s.loadedProject();
    // The first slot, one in the middle and the last, with empty slots between them.
    for (int index : {1, 4, 8}) {
        Rack::Amp amp{newId(), index, {}};
        for (auto& c : amp.channels)
            c = {newId(), newId(), newId(), newId(), newId(), newId(), newId()};
        // Sent while the rack screen is active, to fill the slots before the supervision screen is
        // entered. The same amplifiers are sent again further down as the answer to its read.
        s.changed(AppConstants::RESOURCE_AMPLIFIER, amp.id, rackAmplifier(amp, QStringLiteral("P1")));
        rack.amps.push_back(amp);
    }
    s.requests();
    s.dispatcher.dispatch(SwitchToSupervisionScreenAction());
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and does not compile
    // in a function that returns a Rack.
    EXPECT_EQ(s.requestTexts(), QStringList({AppConstants::RESOURCE_AMPLIFIER, AppConstants::RESOURCE_AMPLIFIERCHANNEL}));
    for (const auto& amp : rack.amps) {
        s.changed(AppConstants::RESOURCE_AMPLIFIER, amp.id, rackAmplifier(amp, QStringLiteral("P1")));
        for (int i = 0; i < 2; ++i)
            s.changed(AppConstants::RESOURCE_AMPLIFIERCHANNEL, amp.channels[i].id, channel(amp.channels[i], i));
    }
    // The reads caused by the answers are still queued on return. A caller either checks them or
    // reads them off before looking at later requests.
    return rack;
}

} // namespace

TEST(SupervisionScreenHandler, EveryAmplifierAndChannelGetsADetailAndItsReads)
{
    Scenario s;
    const Rack rack = superviseThree(s);
    EXPECT_EQ(s.entities.all<SupervisionAmplifierDetail>().size(), 3);
    EXPECT_EQ(s.entities.all<SupervisionAmplifierChannelDetail>().size(), 6);
    const auto reads = s.requests();
    // Three amplifiers, each with one read for its error flags and six for each of its two
    // channels: 3 x (1 + 2 x 6) = 39.
    EXPECT_EQ(reads.size(), 39u);
    QStringList expected;
    for (const auto& amp : rack.amps) {
        for (const auto& c : amp.channels) {
            // The order matters, since the list is compared as a whole: amplifiers in the order
            // their events came, channel A before B, and these six reads in this sequence.
            expected << target(AppConstants::RESOURCE_VU, c.vu) << target(AppConstants::RESOURCE_RELATIVEFADER, c.fader)
                     << target(AppConstants::RESOURCE_PEQFILTERBANK, c.peq)
                     << target(AppConstants::RESOURCE_GEQFILTERBANK, c.geq)
                     << target(AppConstants::RESOURCE_DELAY, c.delay)
                     << target(AppConstants::RESOURCE_AMPLIFIERCHANNELERRORFLAGS, c.flags);
        }
    }
    QStringList channelReads;
    // The amplifiers' error flags ids were not kept, so their three reads are left out here. The
    // total of 39 against 36 channel reads still accounts for them.
    for (const auto& r : reads)
        if (r.resource != AppConstants::RESOURCE_AMPLIFIERERRORFLAGS)
            channelReads << describe(r);
    EXPECT_EQ(channelReads, expected);
    for (const auto& amp : rack.amps) {
        AmplifierRackSlot* slot = s.slot(amp.index);
        auto detail = s.entities.getById<SupervisionAmplifierDetail>(slot->supervisionDetailsId());
        ASSERT_TRUE(detail);
        EXPECT_EQ(detail->preset(), QStringLiteral("P1"));
        auto b = s.entities.getById<SupervisionAmplifierChannelDetail>(slot->supervisionChannelBDetailsId());
        ASSERT_TRUE(b);
        EXPECT_EQ(b->amplifierChannelServerId(), amp.channels[1].id);
        EXPECT_EQ(b->speakerSettingName(), QStringLiteral("edited"));
    }
    // A later event of the same amplifier changes nothing.
    s.changed(AppConstants::RESOURCE_AMPLIFIER, rack.amps[0].id, rackAmplifier(rack.amps[0], QStringLiteral("P9")));
    auto first = s.entities.getById<SupervisionAmplifierDetail>(s.slot(1)->supervisionDetailsId());
    EXPECT_EQ(first->preset(), QStringLiteral("P1"));
    // The repeated event even carries a new error flags id, and still no read follows it.
    EXPECT_TRUE(s.requests().empty());
}

TEST(SupervisionScreenHandler, MetersBlocksAndFlagsReachTheirDetail)
{
    Scenario s;
    const Rack rack = superviseThree(s);
    s.requests();
    // amps[1] sits in slot 4, hence slot(4) below, and its first channel is the slot's channel A.
    const Rack::Channel& c = rack.amps[1].channels[0];
    auto detail = s.entities.getById<SupervisionAmplifierChannelDetail>(s.slot(4)->supervisionChannelADetailsId());
    ASSERT_TRUE(detail);
    struct VuCase {
        const char* name;
        std::function<void(fbs::VuQBean&)> fill;
        double input, output;
    };
    // The shown input is the sent value plus 21: a peak of -10 gives 11, a level of -30 gives -9.
    // The output is shown as sent. On both sides the peak wins over the level, as -3 does over
    // -20, and an event with neither gives -19 and -50.
    const std::vector<VuCase> vus = {
        {"no fields", [](fbs::VuQBean&) {}, -19.0, -50.0},
        {"peak before level", [](fbs::VuQBean& v) { v.setInputPeak(-10); v.setInput(-30); v.setOutput(-12); }, 11.0, -12.0},
        {"level alone", [](fbs::VuQBean& v) { v.setInput(-30); v.setOutputPeak(-3); v.setOutput(-20); }, -9.0, -3.0},
    };
    // All cases go to the same detail, so they also show that nothing carries over: the third
    // event has no input peak, and the -10 of the second must not be used again.
    for (const auto& v : vus) {
        SCOPED_TRACE(v.name);
        auto p = fbs::VuQBean::create();
        p->setId(c.vu);
        v.fill(*p);
        s.changed(AppConstants::RESOURCE_VU, c.vu, p->toByteArray());
        EXPECT_EQ(detail->inputVU(), v.input);
        EXPECT_EQ(detail->outputVU(), v.output);
    }
    auto fader = fbs::RelativeFaderQBean::create();
    fader->setId(c.fader);
    fader->setGain(-6.0);
    fader->setMute(true);
    s.changed(AppConstants::RESOURCE_RELATIVEFADER, c.fader, fader->toByteArray());
    EXPECT_EQ(detail->gain(), -6.0);
    EXPECT_TRUE(detail->mute());
    auto delay = fbs::DelayQBean::create();
    delay->setId(c.delay);
    delay->setActive(true);
    s.changed(AppConstants::RESOURCE_DELAY, c.delay, delay->toByteArray());
    EXPECT_TRUE(detail->delayActive());

    auto flags = fbs::AmplifierChannelErrorFlagsQBean::create();
    flags->setId(c.flags);
    flags->setLimitpeak(true);
    // Set by hand so that the false expected below proves the event cleared it. The event does not
    // mention clipping, and a flag that had never been set would pass either way.
    detail->setClipFlag(true);
    s.changed(AppConstants::RESOURCE_AMPLIFIERCHANNELERRORFLAGS, c.flags, flags->toByteArray());
    EXPECT_TRUE(detail->limitPeakFlag());
    // The summary is derived: the event sets the peak limit alone.
    EXPECT_TRUE(detail->limitSummaryFlag());
    EXPECT_FALSE(detail->clipFlag());
    EXPECT_FALSE(detail->limitAmpFlag());
    // Leaving drops the details.
    s.dispatcher.dispatch(SwitchToRackScreenAction());
    EXPECT_TRUE(s.entities.all<SupervisionAmplifierChannelDetail>().isEmpty());
}

TEST(SupervisionScreenHandler, LeavingLeavesNoDetailAndReenteringRebuilds)
{
    Scenario s;
    superviseThree(s);
    const QUuid before = s.slot(1)->supervisionDetailsId();
    s.requests();
    // Chosen again while active: rebuilt under new ids.
    s.dispatcher.dispatch(SwitchToSupervisionScreenAction());
    // No answer has been delivered since the screen was chosen again, so the old details are gone
    // and no new ones exist yet. The two reads of all are what would bring them back.
    EXPECT_TRUE(s.entities.all<SupervisionAmplifierDetail>().isEmpty());
    EXPECT_TRUE(s.slot(1)->supervisionDetailsId().isNull());
    EXPECT_EQ(s.requestTexts(), QStringList({AppConstants::RESOURCE_AMPLIFIER, AppConstants::RESOURCE_AMPLIFIERCHANNEL}));
    s.dispatcher.dispatch(SwitchToAmplifierScreenAction());
    EXPECT_TRUE(s.entities.all<SupervisionAmplifierDetail>().isEmpty());
    EXPECT_TRUE(s.entities.all<SupervisionAmplifierChannelDetail>().isEmpty());
    // Goes over all eight slots, including the five that never held an amplifier.
    for (int n = 1; n <= 8; ++n) {
        EXPECT_TRUE(s.slot(n)->supervisionChannelADetailsId().isNull());
        EXPECT_TRUE(s.slot(n)->supervisionChannelBDetailsId().isNull());
    }
    // Guards the null checks above: the slot did point to a detail before the screen was chosen
    // again.
    EXPECT_FALSE(before.isNull());
}

// The journal goes with its show, once the server has begun the project that replaces it: its
// state comes first, as an added entity. Until then the show may still be going offline, and
// the server can tell "going offline" before the entry that going offline makes. The entries the
// new project sends before its command's answer are its own, in their order, and the client does
// not ask for them again; a load the server refuses leaves the show's journal as it was.
TEST(SupervisionScreenHandler, TheJournalOfTheNewProjectHasNoEntryOfTheShowItReplaced)
{
    using quibel::common::HuxEventType;
    struct Case {
        const char* name;
        bool stateFirst; // "going offline" comes before the entry made by going offline
        bool sameFile; // the show's own file loaded again: its state keeps its id
        std::uint16_t answer;
        bool addedLast = false; // the new state is not changed after it is added: the answer tells it again
    };
    // In the refused case no state is added after the show goes offline, so nothing may empty the
    // journal and both of its entries must remain.
    const Case cases[] = {
        {"another project, the state before the entry", true, false, 200},
        {"another project, the entry before the state", false, false, 200},
        {"the show's own file, the state before the entry", true, true, 200},
        {"another project, its state added last", true, false, 200, true},
        {"a refused load", true, false, 400},
    };
    // Returns the event in the form deliver() takes instead of sending it, so that several can go
    // out in one burst in a chosen order.
    const auto entry = [](const QString& event, const QString& change) {
        auto p = fbs::FaultJournalEntryQBean::create();
        const QUuid id = newId();
        p->setId(id);
        p->setTime(quint64(QDateTime::currentMSecsSinceEpoch()));
        p->setEvent(event);
        p->setChange(change);
        return std::tuple{HuxEventType::ADDED, AppConstants::RESOURCE_FAULTJOURNALENTRY, id, p->toByteArray()};
    };
    // Scenario::serverState() sends a CHANGED event by itself at once. Here the type has to be
    // chosen, since ADDED is what marks the new project, and the event has to be placed among
    // others.
    const auto state = [](HuxEventType type, const QUuid& id, quint16 status) {
        auto p = quibel::server::fbs::ApplicationStateQBean::create();
        p->setId(id);
        p->setState(status);
        return std::tuple{type, AppConstants::RESOURCE_APPLICATION, id, p->toByteArray()};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s;
        s.loadedProject();
        const auto journal = s.entities.getByAlias<SupervisionScreenState>(SupervisionScreenState::ALIAS);
        // Follows the model's row order, which the comparisons rely on. A row whose entity is no
        // longer in the context adds no text.
        const auto listed = [&] {
            QStringList texts;
            for (const auto& row : journal->faultJournalEntrys()->items())
                if (const auto e = s.entities.getById<FaultJournalEntry>(row.id()))
                    texts << e->event() + QLatin1Char(' ') + e->change();
            return texts;
        };
        s.deliver({entry(QStringLiteral("project"), QStringLiteral("online writing"))});
        ASSERT_EQ(listed(), QStringList{QStringLiteral("project online writing")});

        s.dispatcher.dispatch(LoadProjectAction(QStringLiteral("/shows/other.vesk")));
        // loadedProject() read off the earlier requests, so the next one is the load command. It
        // is kept because its answer is sent only after the new project's events.
        const auto command = s.peer.next();
        ASSERT_TRUE(command);
        const QUuid show = Scenario::fixedApplicationId();
        const auto goingOffline = state(HuxEventType::CHANGED, show, 1);
        const auto offline = entry(QStringLiteral("project"), QStringLiteral("offline"));
        if (c.stateFirst)
            s.deliver({goingOffline, offline, state(HuxEventType::CHANGED, show, 6)});
        else
            s.deliver({offline, goingOffline, state(HuxEventType::CHANGED, show, 6)});
        // What the journal holds if the load is refused. Both delivery orders of the offline entry
        // lead to this same list.
        QStringList expected = {QStringLiteral("project online writing"), QStringLiteral("project offline")};
        if (c.answer == 200) {
            // A loaded file's state carries no state of its own: the server's then sets it.
            const QUuid next = c.sameFile ? show : newId();
            // The added state comes first in the burst, so it empties the journal before the two
            // clip entries arrive. With sameFile the id is unchanged, so the client cannot rely on
            // a new id to notice the replacement.
            s.deliver({state(HuxEventType::ADDED, next, c.addedLast ? 6 : 0),
                       entry(QStringLiteral("clip"), QStringLiteral("rose")),
                       entry(QStringLiteral("clip"), QStringLiteral("fell"))});
            if (!c.addedLast)
                s.deliver({state(HuxEventType::CHANGED, next, 6)});
            expected = QStringList{QStringLiteral("clip rose"), QStringLiteral("clip fell")};
        }
        // Reads off what was sent before the answer, so the check at the end covers only what the
        // client asks for after it.
        s.requests();
        s.peer.respond(*command, c.answer, 0, {});
        // No marker event follows the answer, so the wait is on its effect: the state is loaded
        // and interaction is no longer blocked. Comparing the journal earlier could miss a change
        // that the answer causes.
        ASSERT_TRUE(testsupport::processUntil([&] {
            return s.app->serverApplicationState() == ServerApplicationStatus::LOADED && !s.app->blockInteraction();
        }));
        EXPECT_EQ(listed(), expected);
        if (c.answer == 200) {
            EXPECT_FALSE(s.requestTexts().contains(AppConstants::RESOURCE_FAULTJOURNALENTRY));
        }
    }
}
