/*
 * Checks the entity classes from C++, without a QML engine: which signals a setter, a reset or a
 * list operation emits, in which order, and which values remain afterwards. The first test
 * compares each class's meta-object with the shape the screens bind to; the others work on live
 * objects. Most follow one pattern: bring the entity into a known state, attach a SignalRecorder
 * so that the preparation is not recorded, act, then compare the recorded names. List tests share
 * a fixture with a context, because a list holds ids and its elements are found through the
 * context's provider.
 */
#include "EntityShape.h"
#include "SignalRecorder.h"

#include <pelko-client/entity/AmplifierRackSlot.h>
#include <pelko-client/entity/AmplifierType.h>
#include <pelko-client/entity/AmplifierScreenState.h>
#include <pelko-client/entity/ApplicationState.h>
#include <pelko-client/entity/ConfigGroupPeqScreenState.h>
#include <pelko-client/entity/ConfigGroupScreenState.h>
#include <pelko-client/entity/ControlGroupScreenState.h>
#include <pelko-client/entity/Delay.h>
#include <pelko-client/entity/Equalizer.h>
#include <pelko-client/entity/FaultJournalEntry.h>
#include <pelko-client/entity/OperatePeqScreenState.h>
#include <pelko-client/entity/OperateScreenState.h>
#include <pelko-client/entity/PeakLimiter.h>
#include <pelko-client/entity/RackScreenState.h>
#include <pelko-client/entity/RelativeFader.h>
#include <pelko-client/entity/SupervisionAmplifierChannelDetail.h>
#include <pelko-client/entity/SupervisionAmplifierDetail.h>
#include <pelko-client/entity/SupervisionScreenState.h>
#include <pelko-client/entity/VU.h>
#include <pelko-client/entity/XOverFilter.h>

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>
#include <limits>

using namespace pelko::client;

TEST(EntityShape, PropertiesAreReadOnlyAndSignalsComeInPropertyOrder)
{
    // The list names the signals that notify no property, in declaration order, and the number
    // counts the properties the class declares itself, constant ones included and those of its
    // base left out. Adding a property or such a signal to an entity means changing its line here.
    expectEntityShape(AmplifierType::staticMetaObject, {}, 1);
    expectEntityShape(AmplifierRackSlot::staticMetaObject, {}, 23);
    expectEntityShape(ApplicationState::staticMetaObject,
                      {"notification", "alarmsOver", "projectLoadSaveSuccess", "projectLoadSaveFailure",
                       "projectFileChangedOnDisk"},
                      52);
    expectEntityShape(Delay::staticMetaObject, {}, 7);
    expectEntityShape(Equalizer::staticMetaObject, {"refresh"}, 6);
    expectEntityShape(EqualizerFilter::staticMetaObject, {}, 15);
    expectEntityShape(PeakLimiter::staticMetaObject, {"refresh"}, 7);
    expectEntityShape(XOverFilter::staticMetaObject, {"refresh"}, 11);
    expectEntityShape(RelativeFader::staticMetaObject, {}, 7);
    expectEntityShape(VU::staticMetaObject, {}, 10);
    expectEntityShape(AmplifierScreenState::staticMetaObject, {}, 17);
    expectEntityShape(ConfigGroupPeqScreenState::staticMetaObject, {}, 11);
    expectEntityShape(ConfigGroupTab::staticMetaObject, {}, 3);
    expectEntityShape(ConfigGroupScreenState::staticMetaObject, {}, 15);
    expectEntityShape(ControlGroupTab::staticMetaObject, {}, 3);
    expectEntityShape(ControlGroupScreenState::staticMetaObject, {}, 16);
    expectEntityShape(OperateScreenSystemPreset::staticMetaObject, {}, 6);
    expectEntityShape(OperateScreenGroup::staticMetaObject, {}, 13);
    expectEntityShape(OperateScreenState::staticMetaObject, {}, 8);
    expectEntityShape(OperatePeqScreenState::staticMetaObject, {}, 17);
    expectEntityShape(RackScreenDeviceDiscoveryEntry::staticMetaObject, {}, 6);
    expectEntityShape(RackScreenState::staticMetaObject, {}, 1);
    expectEntityShape(SupervisionScreenState::staticMetaObject, {}, 4);
    expectEntityShape(FaultJournalEntry::staticMetaObject, {}, 8);
    expectEntityShape(SupervisionAmplifierDetail::staticMetaObject, {}, 7);
    expectEntityShape(SupervisionAmplifierChannelDetail::staticMetaObject, {}, 34);
}

// The text is written out on its first read; from then on it follows the time, and says so.
TEST(FaultJournalEntryEntity, TimeTextIsTheLocalTimeOfTheTimeOnceRead)
{
    auto entry = FaultJournalEntry::create();
    SignalRecorder recorder(entry.data());
    const quint64 first = 1798466709120ull; // 2026-12-28, 14:05:09.120 UTC
    // One hour and 5 ms after the first time, so the seconds part of the text changes from 09.120
    // to 09.125.
    const quint64 later = first + 3600 * 1000 + 5;
    entry->setTime(first);
    // The text has not been read yet, so no timeTextChanged is emitted.
    EXPECT_EQ(recorder.names(), QStringList{"timeChanged"});
    const QString text = entry->timeText();
    EXPECT_EQ(text, FaultJournalEntry::localTimeText(first, false));
    // The pattern must hold in any time zone of the test machine. The local day can be the 27th,
    // 28th or 29th, and hours and minutes shift with the offset, but offsets are whole minutes, so
    // 09.120 stays fixed.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^2026-12-2\d \d\d:\d\d:09\.120 UTC[+-]\d\d:\d\d$)"))
                    .match(text)
                    .hasMatch())
        << text.toStdString();
    // Passing true selects the form with a T between date and time and the offset directly after
    // the milliseconds.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^2026-12-2\dT\d\d:\d\d:09\.120[+-]\d\d:\d\d$)"))
                    .match(FaultJournalEntry::localTimeText(first, true))
                    .hasMatch());

    recorder.clear();
    entry->setTime(later);
    EXPECT_EQ(recorder.names(), (QStringList{"timeChanged", "timeTextChanged"}));
    EXPECT_EQ(recorder.values("timeTextChanged"), QVariantList{FaultJournalEntry::localTimeText(later, false)});
    // Setting the same time again emits nothing, so the two signals from before remain the only
    // ones.
    entry->setTime(later);
    EXPECT_EQ(recorder.names().size(), 2);

    recorder.clear();
    entry->reset();
    // Only the first two names are compared, since reset also signals other values of the entry.
    // After it the text is empty, not the text of time zero.
    EXPECT_EQ(recorder.names().mid(0, 2), (QStringList{"timeChanged", "timeTextChanged"}));
    EXPECT_EQ(entry->timeText(), QString(""));
}

TEST(AmplifierTypeEntity, ModelStartsEmptyAndResetAlwaysSignals)
{
    auto type = AmplifierType::create();
    SignalRecorder recorder(type.data());
    EXPECT_FALSE(type->model().isNull());
    // A null string and an empty one both compare equal to the initial model, so neither call
    // emits. reset() below signals even though the value does not change.
    type->setModel(QString());
    type->setModel("");
    EXPECT_TRUE(recorder.emissions.empty());
    type->reset();
    EXPECT_EQ(recorder.names(), QStringList{"modelChanged"});
}

TEST(ApplicationStateEntity, ResetSignalsItsTwentyEightValuesInOrderAndKeepsTheRest)
{
    // Gives non-default values both to properties that reset clears, such as the title and the
    // temperature, and to some that it keeps, so the two groups can be told apart afterwards.
    auto state = ApplicationState::create();
    state->setActiveScreen(Screen::RACK);
    state->setServerApplicationState(ServerApplicationStatus::LOADED);
    state->setHelpFilePath("/help.pdf");
    state->setProjectTitle("Show");
    state->setTemp(21.5f);
    // Without a context the id is stored all the same, which is enough here because only the size
    // of the id list is checked.
    state->addAmplifierType(nullptr, QUuid::createUuid());
    SignalRecorder recorder(state.data());

    state->reset();
    // Most of these values were never changed, yet each is signalled exactly once. The comparison
    // is exact, so an added, missing or moved signal in reset() fails here.
    const QStringList expected{
        "versionChanged", "blockInteractionChanged", "modelLoadingMessageChanged", "serverApplicationIdChanged",
        "projectTitleChanged", "projectFileUriPendingChanged", "projectFileUriChanged", "projectDirtyFlagChanged",
        "amplifierRackIdChanged", "selectedAmplifierSerialNumberChanged", "selectedAmplifierIdChanged",
        "selectedAmplifierChannelIdChanged", "notificationTextChanged", "onlineChanged", "lostAmplifierCountChanged",
        "unseenFaultCountChanged", "standbyVisibleChanged",
        "standbyChanged", "standbyConsistentChanged", "gpiSupportedChanged", "closeApplicationAfterSaveChanged",
        "scenesConfiguredChanged", "systemSettingServerIdChanged", "tempUnitChanged", "tempChanged",
        "tempMinValueChanged", "tempMaxValueChanged", "defaultDelayUnitChanged"};
    EXPECT_EQ(recorder.names(), expected);
    EXPECT_EQ(state->activeScreen(), Screen::RACK);
    EXPECT_EQ(state->serverApplicationState(), ServerApplicationStatus::LOADED);
    EXPECT_EQ(state->helpFilePath(), "/help.pdf");
    EXPECT_EQ(state->getAmplifierTypes().size(), 1);
    EXPECT_EQ(state->projectTitle(), "");
    // The cleared title is empty but not null, as a null string would pass the comparison above
    // too.
    EXPECT_FALSE(state->projectTitle().isNull());
    EXPECT_EQ(state->temp(), 0.0f);
}

TEST(ApplicationStateEntity, PlainSignalsAndFloatComparison)
{
    auto state = ApplicationState::create();
    SignalRecorder recorder(state.data());
    state->fireNotification();
    state->fireProjectLoadSaveSuccess();
    state->fireProjectLoadSaveFailure();
    // NaN is unequal to itself, so setting it twice signals twice. Negative zero equals the
    // initial 0.0, so the minimum value does not signal. The null serial number equals the empty
    // one already stored, so it does not signal either and the stored string stays non-null.
    state->setTemp(std::numeric_limits<float>::quiet_NaN());
    state->setTemp(std::numeric_limits<float>::quiet_NaN());
    state->setTempMinValue(-0.0f);
    state->setSelectedAmplifierSerialNumber(QString());
    EXPECT_FALSE(state->selectedAmplifierSerialNumber().isNull());
    EXPECT_EQ(recorder.names(), (QStringList{"notification", "projectLoadSaveSuccess", "projectLoadSaveFailure",
                                             "tempChanged", "tempChanged"}));
}

namespace {

// Fixture for list properties, with the state attached under its alias so that its lists have a
// provider to resolve ids with.
struct Lists : ::testing::Test {
    quibel::client::EntityContext context;
    QSharedPointer<ApplicationState> state = ApplicationState::create();
    QList<QSharedPointer<AmplifierType>> types;

    void SetUp() override { context.attach(state, ApplicationState::ALIAS); }
    // types keeps a strong reference to each created type. A test that needs one destroyed must
    // therefore detach it from the context, take it out of types and drop its own pointer.
    QSharedPointer<AmplifierType> attachType(const QString& model)
    {
        auto type = AmplifierType::create();
        type->setModel(model);
        context.attach(type);
        types.append(type);
        return type;
    }
    // Calls the function pointers of the list property as the QML engine does, so the tests see
    // the list the way a document would.
    static int count(QQmlListProperty<AmplifierType> list) { return list.count(&list); }
    static AmplifierType* at(QQmlListProperty<AmplifierType> list, int i) { return list.at(&list, i); }
    QStringList models()
    {
        QStringList result;
        auto list = state->amplifierTypes();
        for (int i = 0; i < count(list); ++i)
            result.append(at(list, i) ? at(list, i)->model() : QStringLiteral("<none>"));
        return result;
    }
};

} // namespace

TEST_F(Lists, AddRemoveAndClearSignalAsTheScreensExpect)
{
    auto type = attachType("A");
    SignalRecorder recorder(state.data());
    state->addAmplifierType(&context, type->getId());
    // The id is already in the list, so this second call emits nothing and only one name is
    // recorded for the two calls.
    state->addAmplifierType(&context, type->getId());
    EXPECT_EQ(recorder.names(), QStringList{"amplifierTypesChanged"});

    recorder.clear();
    state->removeAmplifierRackSlot(QUuid::createUuid()); // absent: still signals
    state->clearAmplifierRackSlots();                    // empty: still signals
    EXPECT_EQ(recorder.names(), (QStringList{"amplifierRackSlotsChanged", "amplifierRackSlotsChanged"}));
    state->removeAmplifierType(type->getId());
    EXPECT_TRUE(state->getAmplifierTypes().isEmpty());
}

TEST_F(Lists, ItemAtIndexIsNullOutsideTheListAndForADestroyedElement)
{
    auto kept = attachType("kept");
    auto gone = attachType("gone");
    state->addAmplifierType(&context, kept->getId());
    state->addAmplifierType(&context, gone->getId());
    // Detaching, removing from types and resetting the local pointer release the references held
    // by the test, so the type is destroyed. The state still holds its id: the count stays 2 and
    // the element reads as null.
    context.detach(gone->getId());
    types.removeAll(gone);
    gone.reset();

    auto list = state->amplifierTypes();
    EXPECT_EQ(count(list), 2);
    EXPECT_EQ(at(list, 0), kept.data());
    EXPECT_EQ(at(list, 1), nullptr);
    EXPECT_EQ(at(list, -1), nullptr);
    EXPECT_EQ(at(list, 2), nullptr);
    QObject stranger;
    // The list functions check the object they are given: for one of another type they report an
    // empty list rather than treating it as an ApplicationState.
    list.object = &stranger; // a list property of no ApplicationState
    EXPECT_EQ(count(list), 0);
    EXPECT_EQ(at(list, 0), nullptr);
}

TEST_F(Lists, ElementsResolveThroughTheProviderOfTheLastAttach)
{
    auto a = attachType("a");
    auto b = attachType("b");
    state->addAmplifierType(&context, a->getId());
    // This setter takes only ids and no context, so the new elements have to resolve through the
    // provider the state got when it was attached.
    state->setAmplifierTypes({a->getId(), b->getId()}); // replaced: they take the state's provider
    EXPECT_EQ(models(), (QStringList{"a", "b"}));

    // Both types are still attached themselves; it is the state that lost its provider, so every
    // element stops resolving while the ids stay in the list.
    context.detach(state->getId());
    EXPECT_EQ(models(), (QStringList{"<none>", "<none>"}));
    state->setAmplifierTypes({b->getId()}); // detached: no provider
    EXPECT_EQ(models(), QStringList{"<none>"});
    // Attaching again also reaches the element that was set while detached, so the list of one id
    // now resolves to b.
    context.attach(state, ApplicationState::ALIAS);
    EXPECT_EQ(models(), QStringList{"b"});
}

TEST_F(Lists, TypesSortByModelWithUpperCaseFirstAndUnresolvedLast)
{
    // Added as amp, Amp, b. QString compares by code unit, and A (65) comes before a (97) and b
    // (98), which gives Amp, amp, b.
    for (const char* m : {"amp", "Amp", "b"})
        state->addAmplifierType(&context, attachType(m)->getId());
    const QUuid missing = QUuid::createUuid();
    state->addAmplifierType(&context, missing);
    SignalRecorder recorder(state.data());
    // The comparison sees only resolved elements; the others go to the end. The whole sort emits a
    // single changed signal, however many elements move.
    state->sortAmplifierTypes([](const AmplifierType* x, const AmplifierType* y) {
        // Never handed a null, so it needs no guard.
        return x->model() < y->model();
    });
    EXPECT_EQ(models(), (QStringList{"Amp", "amp", "b", "<none>"}));
    EXPECT_EQ(recorder.names(), QStringList{"amplifierTypesChanged"});
    state->removeAmplifierType(missing); // an element that never resolved is still removed by its id
    EXPECT_EQ(models(), (QStringList{"Amp", "amp", "b"}));
}

TEST(AmplifierRackSlotEntity, ResetSignalsTwentyValuesAndKeepsTheStates)
{
    auto slot = AmplifierRackSlot::create();
    // Sets the three state properties that reset must leave alone, together with an index and a
    // serial number that it must clear. The 20 signals expected below and these three states make
    // up the 23 properties counted in the shape test.
    slot->setIndex(3);
    slot->setState(AmplifierRackSlotState::DEVICE);
    slot->setChannelAGroupState(AmplifierRackSlotChannelGroupState::SELECTED);
    slot->setChannelBGroupState(AmplifierRackSlotChannelGroupState::AVAILABLE);
    slot->setSerialnumber("SN1");
    SignalRecorder recorder(slot.data());

    slot->reset();
    const QStringList expected{
        "indexChanged", "amplifierIdChanged", "typeIdChanged", "deviceNameChanged", "discoveredChanged",
        "standbyChanged", "identificationActiveChanged", "bridgedChanged", "serialnumberChanged", "onlineChanged",
        "lostChanged", "channelAIdChanged", "channelBIdChanged", "channelAAcronymChanged", "channelBAcronymChanged",
        "channelAErrorFlagChanged", "channelBErrorFlagChanged", "supervisionDetailsIdChanged",
        "supervisionChannelADetailsIdChanged", "supervisionChannelBDetailsIdChanged"};
    EXPECT_EQ(recorder.names(), expected);
    EXPECT_EQ(slot->index(), 0);
    EXPECT_EQ(slot->serialnumber(), "");
    EXPECT_EQ(slot->state(), AmplifierRackSlotState::DEVICE);
    EXPECT_EQ(slot->channelAGroupState(), AmplifierRackSlotChannelGroupState::SELECTED);
    EXPECT_EQ(slot->channelBGroupState(), AmplifierRackSlotChannelGroupState::AVAILABLE);
}

TEST(AmplifierRackSlotEntity, FreeingASlotKeepsItsIndex)
{
    auto slot = AmplifierRackSlot::create();
    slot->setIndex(5);
    slot->setState(AmplifierRackSlotState::TEMPLATE);
    SignalRecorder recorder(slot.data());

    // reset() sets the index to 0, so it has to be read before and written back after. Listeners
    // thus see two changes, 0 and then 5. The state needs its own call, as reset() does not touch
    // it.
    const int kept = slot->index();
    slot->reset();
    slot->setIndex(kept);
    slot->setState(AmplifierRackSlotState::EMPTY);
    EXPECT_EQ(recorder.values("indexChanged"), (QVariantList{0, 5}));
    EXPECT_EQ(slot->index(), 5);
    EXPECT_EQ(slot->state(), AmplifierRackSlotState::EMPTY);
}

TEST(AmplifierRackSlotEntity, EightDistinctFixedIdsInIndexOrder)
{
    const auto& ids = AmplifierRackSlot::fixedIds();
    // The first and last ids are compared with literals, which pins both ends of the order. QUuid
    // parses a string with or without braces and in either case, so the two spellings are
    // equivalent.
    EXPECT_EQ(ids.front(), QUuid("{898ade45-39f8-4b7f-b29a-8fb875cf96bd}"));
    EXPECT_EQ(ids.back(), QUuid("AB154B8C-C41E-4D13-9BB6-4457E4A70930"));
    QSet<QUuid> distinct;
    for (const QUuid& id : ids) {
        EXPECT_FALSE(id.isNull());
        distinct.insert(id);
    }
    // A set drops duplicates, so two equal ids would leave it smaller than SlotCount.
    EXPECT_EQ(distinct.size(), AmplifierRackSlot::SlotCount);
}
