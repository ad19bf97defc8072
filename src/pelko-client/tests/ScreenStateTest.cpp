// The screen states and their items: aliases, resets, children, held values, owned models.

#include "ResetTable.h"

#include <pelko-client/entity/AmplifierScreenState.h>
#include <pelko-client/entity/ConfigGroupPeqScreenState.h>
#include <pelko-client/entity/ConfigGroupScreenState.h>
#include <pelko-client/entity/ControlGroupScreenState.h>
#include <pelko-client/entity/OperatePeqScreenState.h>
#include <pelko-client/entity/OperateScreenState.h>
#include <pelko-client/entity/RackScreenState.h>
#include <pelko-client/entity/SupervisionAmplifierChannelDetail.h>
#include <pelko-client/entity/SupervisionAmplifierDetail.h>
#include <pelko-client/entity/SupervisionScreenState.h>

#include <gtest/gtest.h>

#include <QSet>

using namespace pelko::client;
using quibel::client::Entity;
using quibel::client::EntityContext;

namespace {

// No entity is created under this uuid, so it serves as a plain value and as a row that resolves
// to nothing.
const QUuid someId = QUuid::createUuid();

// Takes a server id through both steps, leaving it set with no request pending. Both steps get the
// same uuid, because a confirmation for another one is refused. The callables are passed in since
// each class names its pair after the id it holds.
QUuid requestedAndConfirmed(const std::function<bool(const QUuid&)>& request,
                            const std::function<bool(const QUuid&)>& confirm)
{
    const QUuid id = QUuid::createUuid();
    request(id);
    confirm(id);
    return id;
}

// One state with the static facts to compare it against. The row holds a strong pointer, so the
// state and its models live until the table ends.
struct StateCase {
    QString alias;
    const QMetaObject* meta;
    QSharedPointer<Entity> state;
    // Property names of the models the state owns; empty for a state without one.
    QList<QByteArray> models;
};

// Takes alias, meta-object and instance from the same type, so a row cannot mix two classes.
template <typename T>
StateCase stateCase(QList<QByteArray> models = {})
{
    return {T::ALIAS, &T::staticMetaObject, T::create().template staticCast<Entity>(), models};
}

} // namespace

TEST(ScreenStates, AliasIsTheClassNameAndOwnedModelsAreConstantChildrenOfTheirState)
{
    const StateCase cases[] = {
        stateCase<AmplifierScreenState>(),
        stateCase<ConfigGroupPeqScreenState>(),
        stateCase<ConfigGroupScreenState>({"configGroupTabs"}),
        stateCase<ControlGroupScreenState>({"controlGroupTabs"}),
        stateCase<OperateScreenState>({"operateScreenGroups", "operateScreenSystemPresets"}),
        stateCase<OperatePeqScreenState>(),
        stateCase<RackScreenState>({"rackScreenDeviceDiscoveryEntrys"}),
        stateCase<SupervisionScreenState>(),
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.meta->className());
        // className() includes the namespace while the alias does not, so "AmplifierScreenState"
        // is compared as "pelko::client::AmplifierScreenState".
        EXPECT_EQ("pelko::client::" + c.alias, QString::fromLatin1(c.meta->className()));
        for (const QByteArray& name : c.models) {
            SCOPED_TRACE(name.constData());
            // An unknown name gives index -1 and an invalid property, which reads as not constant
            // and then as a null model. A renamed property therefore fails the checks instead of
            // crashing.
            const QMetaProperty property = c.meta->property(c.meta->indexOfProperty(name));
            EXPECT_TRUE(property.isConstant());
            auto* model = qobject_cast<ProxyListModel*>(property.read(c.state.data()).value<QObject*>());
            // Ends the whole test on null, because the parent check below dereferences the
            // pointer.
            ASSERT_TRUE(model);
            // The QObject parent is the state, so the model is deleted with it.
            EXPECT_EQ(model->parent(), c.state.data());
            EXPECT_EQ(property.read(c.state.data()).value<QObject*>(), model); // the same for the state's life
        }
    }
}

// Each case runs twice against the same expected list, once untouched and once after its edits. A
// reset therefore has to announce values that already are initial, too. Signals of children come
// first, in the order of the child properties, and the owner's own follow. What a reset keeps has
// no entry in the list and is looked at in the check, where dirtied tells which value to expect.
TEST(ScreenStateReset, SignalsInOrderAndKeepsWhatTheScreenKeeps)
{
    using namespace resetSignals;
    const std::vector<ResetCase> cases = {
        resetCase<AmplifierScreenState>(
            "AmplifierScreenState",
            [](AmplifierScreenState& s) {
                // This id survives the reset, while the firmware update id confirmed next is
                // cleared by it.
                requestedAndConfirmed([&](const QUuid& id) { return s.requestAmplifierServerId(id); },
                                      [&](const QUuid& id) { return s.confirmAmplifierServerId(id); });
                requestedAndConfirmed([&](const QUuid& id) { return s.requestFirmwareUpdateServerId(id); },
                                      [&](const QUuid& id) { return s.confirmFirmwareUpdateServerId(id); });
                s.setShowContent(true);
                s.setDeviceName("Amp 1");
                s.setTypeId(someId);
                s.setPresetSlot("U3");
                s.setFirmwareUpdateActive(true);
                s.setFirmwareUpdateMessageLog("50 %");
                // Kept by the reset, so the expected list has no signal for it.
                s.setFirmwareDirectory("file:///opt/firmware");
            },
            {"showContentChanged", "deviceNameChanged", "bridgedChanged", "typeIdChanged", "serialNumberChanged",
             "firmwareChanged", "presetTitleChanged", "presetSlotChanged", "firmwareUpdatePossibleChanged",
             "firmwareUpdateActiveChanged", "firmwareUpdateMessageChanged", "firmwareUpdateMessageLogChanged"},
            [](AmplifierScreenState& s, const SignalRecorder&, bool dirtied) {
                // Null in the untouched run, where it was not requested, and still set in the
                // edited one.
                EXPECT_EQ(s.amplifierServerId().isNull(), !dirtied);
                EXPECT_EQ(s.firmwareDirectory(), dirtied ? "file:///opt/firmware" : "");
                // Both the confirmed and the requested id are cleared, and the expected list has
                // no entry for it.
                EXPECT_TRUE(s.firmwareUpdateServerId().isNull());
                EXPECT_TRUE(s.requestedFirmwareUpdateServerId().isNull());
                EXPECT_EQ(s.deviceName(), "");
            }),
        resetCase<ConfigGroupPeqScreenState>(
            "ConfigGroupPeqScreenState",
            [](ConfigGroupPeqScreenState& s) {
                requestedAndConfirmed([&](const QUuid& id) { return s.requestConfigGroupServerId(id); },
                                      [&](const QUuid& id) { return s.confirmConfigGroupServerId(id); });
                s.setLabel("Group 1");
                s.setXOverFilterTypes({"thru", "6 dB"});
                s.setIsSpeakerSettingEditable(true);
                // Asked for twice in a row, so that a refresh still due after the reset would show
                // up as an extra signal during the quiet wait.
                s.speakerSettingPeq()->requestRefresh();
                s.speakerSettingPeq()->requestRefresh();
                // An edit on a child: its value has to return with the child's reset, and a timer
                // left running would be noticed in the quiet wait.
                s.speakerSettingXOverDelay()->setDelay(2.0);
            },
            of("speakerSettingPeq", equalizer) + of("speakerSettingXOver", xOverFilter) +
                of("speakerSettingPeakLimiter", peakLimiter) + of("speakerSettingXOverDelay", delay) +
                QStringList{"labelChanged", "modeHintChanged", "xOverFilterTypesChanged", "speakerSettingChanged",
                            "isSpeakerSettingEditableChanged"},
            [](ConfigGroupPeqScreenState& s, const SignalRecorder&, bool dirtied) {
                // The screen stays bound to its group: the confirmed id outlives the reset while
                // the shown values go.
                EXPECT_EQ(s.configGroupServerId().isNull(), !dirtied);
                EXPECT_TRUE(s.getXOverFilterTypes().isEmpty());
            }),
        resetCase<ConfigGroupScreenState>(
            "ConfigGroupScreenState",
            [](ConfigGroupScreenState& s) {
                requestedAndConfirmed([&](const QUuid& id) { return s.requestConfigGroupServerId(id); },
                                      [&](const QUuid& id) { return s.confirmConfigGroupServerId(id); });
                s.setSpeakerSettingDirectory("file:///settings");
                s.setLabel("Group 1");
                s.setInputRouting("A");
                s.setLoadLimitHigh(16.0);
                // Added without a context, so the row cannot resolve, but it counts. That is
                // enough to see whether the reset leaves the rows alone.
                s.configGroupTabs()->add(nullptr, someId);
                s.speakerSettingXOver()->setTrim(1.0);
            },
            of("speakerSettingPeq", equalizer) + of("speakerSettingXOver", xOverFilter) +
                of("speakerSettingPeakLimiter", peakLimiter) +
                QStringList{"showContentChanged", "labelChanged", "inputRoutingChanged", "speakerSettingChanged",
                            "isSpeakerSettingEditableChanged", "isConfigGroupUsedChanged", "loadLimitLowChanged",
                            "loadLimitHighChanged"},
            [](ConfigGroupScreenState& s, const SignalRecorder&, bool dirtied) {
                EXPECT_EQ(s.speakerSettingDirectory(), dirtied ? "file:///settings" : "");
                // The reset does not empty the model; the row added before it is still there in
                // the edited run.
                EXPECT_EQ(s.configGroupTabs()->count(), dirtied ? 1 : 0);
                EXPECT_EQ(s.configGroupServerId().isNull(), !dirtied);
            }),
        resetCase<ConfigGroupTab>(
            "ConfigGroupTab", [](ConfigGroupTab& t) { t.setIndex(3); }, {"tabIdChanged", "indexChanged", "labelChanged"}),
        resetCase<ControlGroupScreenState>(
            "ControlGroupScreenState",
            [](ControlGroupScreenState& s) {
                requestedAndConfirmed([&](const QUuid& id) { return s.requestControlGroupServerId(id); },
                                      [&](const QUuid& id) { return s.confirmControlGroupServerId(id); });
                s.setLabel("Front");
                s.setPeqSelected(true);
                s.setColorKey("red");
                // Both bounds are moved off their initial values, so the check can tell a reset
                // from an untouched field.
                s.setMinTabIndex(2);
                s.setMaxTabIndex(9);
                s.controlGroupTabs()->add(nullptr, someId);
            },
            {"showContentChanged", "isControlGroupUsedChanged", "labelChanged", "indexChanged", "geqSelectableChanged",
             "geqSelectedChanged", "peqSelectableChanged", "peqSelectedChanged", "delaySelectableChanged",
             "delaySelectedChanged", "colorKeyChanged", "minTabIndexChanged", "maxTabIndexChanged"},
            [](ControlGroupScreenState& s, const SignalRecorder&, bool dirtied) {
                // The initial minimum of 16 lies above the maximum of 0. The same numbers hold in
                // both runs, whether or not 2 and 9 were set before.
                EXPECT_EQ(s.minTabIndex(), 16);
                EXPECT_EQ(s.maxTabIndex(), 0);
                EXPECT_EQ(s.controlGroupTabs()->count(), dirtied ? 1 : 0);
                EXPECT_EQ(s.controlGroupServerId().isNull(), !dirtied);
            }),
        resetCase<ControlGroupTab>(
            "ControlGroupTab", [](ControlGroupTab& t) { t.setLabel("x"); }, {"tabIdChanged", "indexChanged", "labelChanged"}),
        resetCase<OperateScreenState>(
            "OperateScreenState",
            [](OperateScreenState& s) {
                s.setExpectedGroupCount(1000);
                s.setGpi2PresetServerId(someId);
                // The index is moved on the child, and the check expects it back at 0 through the
                // reset of its owner.
                s.activeSystemPreset()->setIndex(-1);
                s.operateScreenGroups()->add(nullptr, someId);
                s.operateScreenSystemPresets()->add(nullptr, someId);
            },
            of("activeSystemPreset", {"systemPresetServerIdChanged", "indexChanged", "labelChanged",
                                      "descriptionChanged", "warningChanged", "canRecallChanged"}) +
                QStringList{"expectedGroupCountChanged", "showContentChanged", "showPresetsChanged",
                            "gpi1PresetServerIdChanged", "gpi2PresetServerIdChanged"},
            [](OperateScreenState& s, const SignalRecorder& r, bool dirtied) {
                // The recorder is created after the edits, so the 1000 is not in it. The single
                // entry shows that the count already was 0 when the signal was sent.
                EXPECT_EQ(r.values("expectedGroupCountChanged"), QVariantList{0});
                // Tiles and presets stay listed through the reset, as the tabs do in the group
                // screens.
                EXPECT_EQ(s.operateScreenGroups()->count(), dirtied ? 1 : 0);
                EXPECT_EQ(s.operateScreenSystemPresets()->count(), dirtied ? 1 : 0);
                EXPECT_EQ(s.activeSystemPreset()->index(), 0);
            }),
        resetCase<OperateScreenGroup>(
            "OperateScreenGroup",
            [](OperateScreenGroup& g) {
                // Requested and not confirmed, so the reset meets a pending request.
                g.requestControlGroupServerId(someId);
                g.setShow(true);
                g.setChannelCount(4);
                g.vU()->setInput(-3.0);
                g.relativeFader()->setGain(-6.0); // its second-long hold is stopped by the reset
            },
            of("vU", vu) + of("relativeFader", relativeFader) +
                QStringList{"showChanged", "indexChanged", "labelChanged", "colorKeyChanged", "channelCountChanged",
                            "peqActiveChanged", "geqActiveChanged", "delayActiveChanged", "channelIdsChanged"},
            [](OperateScreenGroup& g, const SignalRecorder&, bool) {
                // Unlike the screens, a tile forgets its control group, so the check needs no
                // distinction between the runs.
                EXPECT_TRUE(g.controlGroupServerId().isNull());
                EXPECT_TRUE(g.requestedControlGroupServerId().isNull());
                EXPECT_EQ(g.relativeFader()->gain(), -80.0);
            }),
        resetCase<OperatePeqScreenState>(
            "OperatePeqScreenState",
            [](OperatePeqScreenState& s) {
                // The control group is confirmed and the equalizer bank below only requested. The
                // reset keeps the first and drops the second.
                requestedAndConfirmed([&](const QUuid& id) { return s.requestControlGroupServerId(id); },
                                      [&](const QUuid& id) { return s.confirmControlGroupServerId(id); });
                s.requestEqBankServerId(someId);
                s.setGeqSelected(true);
                s.setShowContent(true);
                // The filter is listed by uuid alone, without a context or an entity.
                s.equalizer()->addEqualizerFilter(nullptr, someId);
                s.delay()->setDelayBypass(true);
            },
            of("vU", vu) + of("equalizer", equalizer) + of("relativeFader", relativeFader) + of("delay", delay) +
                QStringList{"labelChanged", "colorKeyChanged", "peqActiveChanged", "geqActiveChanged",
                            "delayActiveChanged", "peqSelectedChanged", "geqSelectedChanged", "delaySelectedChanged",
                            "showContentChanged"},
            [](OperatePeqScreenState& s, const SignalRecorder&, bool dirtied) {
                EXPECT_TRUE(s.requestedEqBankServerId().isNull());
                EXPECT_EQ(s.controlGroupServerId().isNull(), !dirtied);
                // The equalizer's reset restores its values but keeps the list of filters.
                EXPECT_EQ(s.equalizer()->getEqualizerFilters().size(), dirtied ? 1 : 0);
            }),
        resetCase<RackScreenState>(
            "RackScreenState",
            [](RackScreenState& s) {
                // The only edit is to the model. The expected list is empty, so the reset has to
                // be silent with and without entries.
                for (int i = 0; i < 3; ++i)
                    s.rackScreenDeviceDiscoveryEntrys()->add(nullptr, QUuid::createUuid());
            },
            {},
            [](RackScreenState& s, const SignalRecorder&, bool dirtied) {
                EXPECT_EQ(s.rackScreenDeviceDiscoveryEntrys()->count(), dirtied ? 3 : 0);
            }),
        resetCase<RackScreenDeviceDiscoveryEntry>(
            "RackScreenDeviceDiscoveryEntry", [](RackScreenDeviceDiscoveryEntry& e) { e.setVisible(true); },
            {"deviceNameChanged", "typeIdChanged", "modelChanged", "serialNumberChanged", "visibleChanged",
             "identificationActiveChanged"}),
        resetCase<SupervisionScreenState>("SupervisionScreenState", [](SupervisionScreenState&) {}, {}),
        resetCase<SupervisionAmplifierDetail>(
            "SupervisionAmplifierDetail",
            [](SupervisionAmplifierDetail& d) {
                // Left unconfirmed, so the reset has an open request to settle.
                d.requestAmplifierErrorFlagsServerId(someId);
                d.setProtectFlag(true);
                d.setPreset("U1");
            },
            {"protectFlagChanged", "gpi1StateFlagChanged", "gpi2StateFlagChanged", "uCWatchdogFlagChanged",
             "presetChanged"}),
        resetCase<SupervisionAmplifierChannelDetail>(
            "SupervisionAmplifierChannelDetail",
            [](SupervisionAmplifierChannelDetail& d) {
                // Confirmed on purpose: the check shows that even an established meter id is
                // cleared here, unlike the group ids that the screens keep.
                requestedAndConfirmed([&](const QUuid& id) { return d.requestVuServerId(id); },
                                      [&](const QUuid& id) { return d.confirmVuServerId(id); });
                d.requestPeqBankServerId(QUuid::createUuid()); // never confirmed: pending until the reset
                d.requestGeqBankServerId(QUuid::createUuid());
                d.requestDelayServerId(QUuid::createUuid());
                d.requestRelativeFaderServerId(QUuid::createUuid());
                d.requestAmplifierChannelErrorFlagsServerId(QUuid::createUuid());
                d.setInputVU(-9.0);
                d.setSpeakerSettingName("edited");
                d.setLimitSummaryFlag(true);
            },
            {"inputVUChanged", "outputVUChanged", "impedanceChanged", "impedanceValidChanged",
             "amplifierChannelServerIdChanged", "inputRoutingChanged", "speakerSettingNameChanged", "peqActiveChanged",
             "geqActiveChanged", "delayActiveChanged", "gainChanged", "muteChanged", "clipFlagChanged",
             "openFlagChanged", "shortFlagChanged", "inputPilotFlagChanged", "limitAmpFlagChanged",
             "limitPeakFlagChanged", "limitPowerFlagChanged", "limitSpeakerFlagChanged", "limitVoltageFlagChanged",
             "limitSummaryFlagChanged"},
            [](SupervisionAmplifierChannelDetail& d, const SignalRecorder& r, bool) {
                // One entry holding -80, so the signal carries the initial value even after the
                // edit to -9.
                EXPECT_EQ(r.values("inputVUChanged"), QVariantList{-80.0});
                EXPECT_EQ(d.outputVU(), -80.0);
                EXPECT_TRUE(d.vuServerId().isNull());
            }),
    };
    // The wait is shared by the whole table, which keeps its entities and recorders alive until
    // then, so a timer that outlived its reset has time to fire.
    runResetTable(cases, 3 * ConfigGroupScreenState::ServerValueDelayMs);
}

namespace {

// Hides the concrete class behind callables, because the test handles its entities as Entity while
// create() and reset() are called on the class itself.
struct ChildrenCase {
    const char* name;
    std::function<QSharedPointer<Entity>()> make;
    std::function<void(Entity&)> reset;
    // Child properties in the order in which attaching and detaching announce them.
    QList<QByteArray> children;
};

template <typename T>
ChildrenCase childrenCase(const char* name, QList<QByteArray> children)
{
    return {name, [] { return T::create().template staticCast<Entity>(); },
            [](Entity& e) { static_cast<T&>(e).reset(); }, children};
}

// Reads the children in the order of the names. A property that is missing or holds something else
// leaves a null entry instead of being skipped, so the caller can notice it.
QList<Entity*> childrenOf(Entity& owner, const QList<QByteArray>& names)
{
    QList<Entity*> result;
    for (const QByteArray& name : names)
        result.append(qobject_cast<Entity*>(owner.property(name).value<QObject*>()));
    return result;
}

} // namespace

// Follows one set of children through attach, detach and reset. The pointers taken at the start
// are compared at the end, so a child replaced on the way would fail.
TEST(ScreenStateChildren, FreshDistinctChildrenAttachedAndDetachedInOrderAndKeptByReset)
{
    const ChildrenCase cases[] = {
        childrenCase<ConfigGroupPeqScreenState>("ConfigGroupPeqScreenState",
                                                {"speakerSettingPeq", "speakerSettingXOver", "speakerSettingPeakLimiter",
                                                 "speakerSettingXOverDelay"}),
        childrenCase<ConfigGroupScreenState>("ConfigGroupScreenState",
                                             {"speakerSettingPeq", "speakerSettingXOver", "speakerSettingPeakLimiter"}),
        childrenCase<OperateScreenState>("OperateScreenState", {"activeSystemPreset"}),
        childrenCase<OperateScreenGroup>("OperateScreenGroup", {"vU", "relativeFader"}),
        childrenCase<OperatePeqScreenState>("OperatePeqScreenState", {"vU", "equalizer", "relativeFader", "delay"}),
    };
    for (const ChildrenCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = c.make();
        // A second instance, only there to show that two states of a class do not share child
        // uuids.
        auto other = c.make();
        const QList<Entity*> children = childrenOf(*state, c.children);
        QSet<QUuid> ids;
        for (Entity* child : children) {
            ASSERT_TRUE(child);
            EXPECT_FALSE(child->getId().isNull());
            ids.insert(child->getId());
        }
        for (Entity* child : childrenOf(*other, c.children))
            ids.insert(child->getId());
        // A set drops duplicates, so a shared uuid would make it too small: four children in each
        // of two states have to give eight ids.
        EXPECT_EQ(ids.size(), 2 * c.children.size()); // fresh uuids, none shared

        // The same list serves attach and detach, as both announce the children in property order.
        // For a tile it is "vUChanged", "relativeFaderChanged".
        QStringList expected;
        for (const QByteArray& name : c.children)
            expected.append(QString::fromLatin1(name) + "Changed");
        EntityContext context;
        SignalRecorder recorder(state.data());
        // Attaching the owner is enough to bring its children into the context; the lookups below
        // find the very same objects there.
        context.attach(state);
        EXPECT_EQ(recorder.names(), expected);
        for (Entity* child : children)
            EXPECT_EQ(context.getById<Entity>(child->getId()).data(), child);

        recorder.clear();
        // Called on its own, with the state itself not detached first, so the signals come from
        // the children alone.
        state->detachChildren(&context);
        EXPECT_EQ(recorder.names(), expected);
        for (Entity* child : children)
            EXPECT_FALSE(context.contains(child->getId()));

        // The children are outside the context by now, and the reset still has to work on them and
        // leave the same objects in place.
        c.reset(*state);
        EXPECT_EQ(childrenOf(*state, c.children), children);
    }
}

namespace {

// One sequence of edits and server values with its outcome at two moments. The recorder is not
// cleared in between, so atEnd starts with the signals of atOnce.
struct HeldCase {
    const char* name;
    std::function<QSharedPointer<Entity>()> make;
    std::function<void(Entity&)> steps;
    const char* valueSignal;
    QStringList atOnce;
    QStringList atEnd;
    QVariantList values; // of valueSignal, at the end
    qint64 heldAtLeastMs;  // the timeout, if any, came no earlier
};

// Wraps steps written for the concrete class. The default of 0 suits cases in which no timeout is
// expected.
template <typename T>
HeldCase heldCase(const char* name, std::function<void(T&)> steps, const char* valueSignal, QStringList atOnce,
                  QStringList atEnd, QVariantList values, qint64 heldAtLeastMs = 0)
{
    return {name,
            [] { return T::create().template staticCast<Entity>(); },
            [steps](Entity& e) { steps(static_cast<T&>(e)); },
            valueSignal,
            atOnce,
            atEnd,
            values,
            heldAtLeastMs};
}

// Name of the signal that ends a hold by time; used both in the expected lists and to look up when
// it came.
const QString timeout = QStringLiteral("serverValueDelayTimeout");

} // namespace

// A user's edit shows at once, and a different server value that arrives during the hold waits.
// The server repeating the edited value ends the hold quietly. Otherwise the timeout shows the
// server's value, followed by the timeout signal.
TEST(ScreenStateDelayed, EditsHoldServerValuesForTheirInterval)
{
    const QString name = "deviceNameChanged";
    const QString label = "labelChanged";
    // The forced case has no edit and no hold: the name is empty and stays empty, yet the flag
    // makes the setter announce it. The last case has no server value at all, so its label falls
    // back to the empty initial one.
    const HeldCase cases[] = {
        heldCase<AmplifierScreenState>(
            "rename echoed",
            [](AmplifierScreenState& s) {
                // "new" shows at once, "old" is held back, and the repeated "new" settles the
                // edit. One signal remains and no timeout follows.
                s.setDeviceName("new");
                s.setDeviceNameFromServer("old", false);
                s.setDeviceNameFromServer("new", false);
            },
            "deviceNameChanged", {name}, {name}, {"new"}),
        heldCase<AmplifierScreenState>(
            "another name at the timeout",
            [](AmplifierScreenState& s) {
                // Two server values arrive during the hold and the later one counts: "other" is
                // shown at the timeout, and "old" does not appear.
                s.setDeviceName("new");
                s.setDeviceNameFromServer("old", false);
                s.setDeviceNameFromServer("other", false);
            },
            "deviceNameChanged", {name}, {name, name, timeout}, {"new", "other"}, 2000),
        heldCase<AmplifierScreenState>(
            "unechoed rename reverts",
            [](AmplifierScreenState& s) {
                // The server's value is there first, so it shows at once. With no answer to the
                // edit, the timeout goes back to it, giving "old", "new", "old".
                s.setDeviceNameFromServer("old", false);
                s.setDeviceName("new");
            },
            "deviceNameChanged", {name, name}, {name, name, name, timeout}, {"old", "new", "old"}, 2000),
        heldCase<AmplifierScreenState>(
            "forced empty name while empty", [](AmplifierScreenState& s) { s.setDeviceNameFromServer("", true); },
            "deviceNameChanged", {name}, {name}, {""}),
        heldCase<ConfigGroupScreenState>(
            "configuration-group label",
            [](ConfigGroupScreenState& s) {
                // The label is held for at least 2000 ms, whereas the other fields of this same
                // state below are only required to hold for 90.
                s.setLabel("edit");
                s.setLabelFromServer("server", false);
            },
            "labelChanged", {label}, {label, label, timeout}, {"edit", "server"}, 2000),
        heldCase<ConfigGroupScreenState>(
            "input routing",
            [](ConfigGroupScreenState& s) {
                // "A" stays until the timeout and then gives way to the "B" that came in
                // meanwhile.
                s.setInputRouting("A");
                s.setInputRoutingFromServer("B", false);
            },
            "inputRoutingChanged", {"inputRoutingChanged"}, {"inputRoutingChanged", "inputRoutingChanged", timeout},
            {"A", "B"}, 90),
        heldCase<ConfigGroupScreenState>(
            "lower load limit",
            [](ConfigGroupScreenState& s) {
                // The limit reads 2.0 during the hold and 4.0 after it, with the value signal sent
                // before the timeout signal.
                s.setLoadLimitLow(2.0);
                s.setLoadLimitLowFromServer(4.0, false);
            },
            "loadLimitLowChanged", {"loadLimitLowChanged"}, {"loadLimitLowChanged", "loadLimitLowChanged", timeout},
            {2.0, 4.0}, 90),
        heldCase<ConfigGroupScreenState>(
            "upper load limit",
            [](ConfigGroupScreenState& s) {
                // Here the server's value is the lower one: 16.0 gives way to 8.0, so the
                // direction of the change plays no part.
                s.setLoadLimitHigh(16.0);
                s.setLoadLimitHighFromServer(8.0, false);
            },
            "loadLimitHighChanged", {"loadLimitHighChanged"},
            {"loadLimitHighChanged", "loadLimitHighChanged", timeout}, {16.0, 8.0}, 90),
        heldCase<ControlGroupScreenState>(
            "control-group label never echoed", [](ControlGroupScreenState& s) { s.setLabel("edit"); }, "labelChanged",
            {label}, {label, label, timeout}, {"edit", ""}, 2000),
    };

    // The states run side by side.
    struct Run {
        // Declared before the recorder, so the recorder is destroyed first and does not outlive
        // the entity it points to.
        QSharedPointer<Entity> entity;
        std::unique_ptr<SignalRecorder> recorder;
    };
    std::vector<Run> runs;
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder needs the entity, so it is filled in afterwards. It has to be in place
        // before the steps run, or their immediate signals would be missed.
        Run run{c.make(), nullptr};
        run.recorder = std::make_unique<SignalRecorder>(run.entity.data());
        c.steps(*run.entity);
        // Compared before the event loop gets a turn, so a timer cannot have added to the list
        // yet.
        EXPECT_EQ(run.recorder->names(), c.atOnce);
        // The recorder cannot be copied, so the run is moved. It lives on the heap and keeps its
        // address when the vector grows.
        runs.push_back(std::move(run));
    }
    // One wait serves the nine cases, with 400 ms to spare for late timers.
    spinFor(AmplifierScreenState::ServerValueDelayMs + 400);
    for (size_t i = 0; i < runs.size(); ++i) {
        // Runs were added in table order, so the same index finds the case that belongs to each.
        const HeldCase& c = cases[i];
        const SignalRecorder& recorder = *runs[i].recorder;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(recorder.names(), c.atEnd);
        EXPECT_EQ(recorder.values(c.valueSignal), c.values);
        // Negative when the signal did not come, as in the echoed and the forced case, which have
        // no lower bound to check.
        const qint64 at = recorder.firstAt(timeout);
        if (at >= 0) {
            // Only the lower bound is checked, because a busy machine may deliver a timer late but
            // not much too early.
            EXPECT_GE(at, c.heldAtLeastMs);
        }
    }
}

// Covers two independent things: the list of type names announces changes by content, and the
// group id goes through request and confirmation.
TEST(ConfigGroupPeqScreenStateEntity, CrossoverTypeNamesAndTheGroupId)
{
    const QStringList types{"thru",      "6 dB",      "12dB/0.5",  "12dB/0.6",  "12dB/0.7",  "12dB/0.8",
                            "12dB/1.0",  "12dB/1.2",  "12dB/1.5",  "12dB/2.0",  "Bessel 12", "Butter 12",
                            "Linkw 12",  "Bessel 18", "Butter 18", "Bessel 24", "Butter 24", "Linkw 24"};
    auto state = ConfigGroupPeqScreenState::create();
    SignalRecorder recorder(state.data());
    state->setXOverFilterTypes(types);
    // The property is read as a list of variants although the setter takes strings, so the test
    // checks the size and both ends of the converted list.
    const QVariantList read = state->xOverFilterTypes();
    ASSERT_EQ(read.size(), 18);
    EXPECT_EQ(read.first().toString(), "thru");
    EXPECT_EQ(read.last().toString(), "Linkw 24");
    // Equal content in another list object is no change, so this call adds no signal.
    state->setXOverFilterTypes(QStringList(types)); // an equal copy
    QStringList changed = types;
    // One entry of eighteen differs, "12dB/0.7" becoming "12dB/0.75", and that is enough for a
    // signal. Three calls thus give two signals.
    changed[4] = "12dB/0.75";
    state->setXOverFilterTypes(changed);
    EXPECT_EQ(recorder.names(), (QStringList{"xOverFilterTypesChanged", "xOverFilterTypesChanged"}));

    recorder.clear();
    const QUuid group = QUuid::createUuid();
    // The first request is accepted and a repeated one for the same id is turned down. Neither
    // announces anything, since the id itself has not changed yet.
    EXPECT_TRUE(state->requestConfigGroupServerId(group));
    EXPECT_FALSE(state->requestConfigGroupServerId(group));
    // A confirmation for an id that was not requested is refused and leaves the request pending.
    EXPECT_FALSE(state->confirmConfigGroupServerId(QUuid::createUuid()));
    EXPECT_TRUE(recorder.emissions.empty());
    EXPECT_TRUE(state->isConfigGroupServerIdConfirmPending());
    // Only the matching confirmation sets the id, and it is the one step here that sends a signal.
    EXPECT_TRUE(state->confirmConfigGroupServerId(group));
    EXPECT_EQ(recorder.names(), QStringList{"configGroupServerIdChanged"});
}

// A device found again must not get a second row or disturb the list, and tiles added in mixed
// order have to come out sorted by their index.
TEST(ScreenStateModels, AListedDiscoveryEntryKeepsItsRowAndTilesSortByIndex)
{
    EntityContext context;
    auto rack = RackScreenState::create();
    auto* entries = rack->rackScreenDeviceDiscoveryEntrys();
    const QUuid deviceId = QUuid::createUuid();
    auto entry = RackScreenDeviceDiscoveryEntry::create(deviceId); // named by the device's server id
    context.attach(entry);
    entries->add(&context, deviceId);
    // Created after the first add, so it records only what the rename and the second add cause.
    SignalRecorder entriesRecorder(entries);
    // Changes a property of the entry and not the list, so the model has to stay silent; views
    // learn of it from the entry's own signal.
    entry->setDeviceName("Amp A");
    entries->add(&context, deviceId);
    EXPECT_EQ(entries->count(), 1);
    EXPECT_EQ(entries->length(), 1);
    EXPECT_TRUE(entriesRecorder.emissions.empty()) << entriesRecorder.names().join(' ').toStdString();

    auto operate = OperateScreenState::create();
    auto* tiles = operate->operateScreenGroups();
    // Keeps the tiles alive, since the comparator and the loop below dereference the rows without
    // a null check.
    QList<QSharedPointer<OperateScreenGroup>> held;
    // Added as 2, 0, 1, so the order of insertion differs from the expected one and the sort has
    // work to do.
    for (int index : {2, 0, 1}) {
        auto tile = OperateScreenGroup::create();
        tile->setIndex(index);
        context.attach(tile);
        held.append(tile);
        tiles->add(&context, tile->getId());
    }
    tiles->sort([](const OperateScreenGroup* a, const OperateScreenGroup* b) { return a->index() < b->index(); });
    QList<int> order;
    for (int row = 0; row < tiles->rowCount(); ++row) {
        // Reads the rows through the role that delegates use, so the sorted order is checked as a
        // view would see it.
        const QVariant data = tiles->data(tiles->index(row), ProxyListModel::ModelDataRole);
        order.append(qobject_cast<OperateScreenGroup*>(data.value<QObject*>())->index());
    }
    EXPECT_EQ(order, (QList<int>{0, 1, 2}));
}
