// The action classes: names, the handler each one reaches, and their initial fields.

#include "ActionRecorder.h"

#include <quibelclient-action/ActionDispatcher.h>

#include <gtest/gtest.h>

#include <new>

using namespace pelko::client;

namespace {

// Checks the action classes against one fixed list of names, in which the six systemActions
// entries come before the userActions entries. The PELKO_SYSTEM_ACTIONS and PELKO_USER_ACTIONS
// lists are expanded with small test macros, so each listed class is constructed, named,
// dispatched and given a null handler without being written out here. Handlers that store the
// names they receive show where a dispatched action ends up. Position matters: the tests compare
// element by element, so a new action needs its name here at the place it has in the macro list.
const char* const expectedNames[] = {
    "systemActions.InitalizeApplication",
    "systemActions.ShutdownApplication",
    "systemActions.ResetProjectSpace",
    "systemActions.OnlineStateChanged",
    "systemActions.BeforeSwitchToScreen",
    "systemActions.AfterSwitchToScreen",
    "userActions.CreateNewProject",
    "userActions.LoadProject",
    "userActions.SaveProject",
    "userActions.SaveProjectAs",
    "userActions.ReplaceChangedProjectFile",
    "userActions.PreviewGoOnline",
    "userActions.GoOnline",
    "userActions.GoOffline",
    "userActions.SetStandby",
    "userActions.LoadRecentProject",
    "userActions.RefreshRecentProjects",
    "userActions.RestoreRecovery",
    "userActions.DiscardRecovery",
    "userActions.ExitWithoutSaving",
    "userActions.Undo",
    "userActions.Redo",
    "userActions.RefreshHistory",
    "userActions.SetControlGroupGain",
    "userActions.SetControlGroupMute",
    "userActions.ResolveGroupErrors",
    "userActions.SetTemperatureUnit",
    "userActions.SetTemperature",
    "userActions.SetDefaultDelayUnit",
    "userActions.SwitchToRackScreen",
    "userActions.DropAmplifierTypeIntoRackSlot",
    "userActions.DropDiscoveredDeviceIntoRackSlot",
    "userActions.DropAmplifierIntoRackSlot",
    "userActions.DeleteAmplifierFromRackSlot",
    "userActions.IdentifyAmplifierInRack",
    "userActions.IdentifyDiscoveredDevice",
    "userActions.SwitchToAmplifierScreen",
    "userActions.SelectAmplifierDevice",
    "userActions.ChangeAmpliferName",
    "userActions.ChangeAmpliferMode",
    "userActions.UploadFirmware",
    "userActions.ClearFirmwareLog",
    "userActions.SwitchToConfigGroupScreen",
    "userActions.SelectConfigGroup",
    "userActions.AddConfigGroup",
    "userActions.DeleteConfigGroup",
    "userActions.ChangeConfigGroupName",
    "userActions.ChangeConfigGroupInputRouting",
    "userActions.SetConfigGroupSpeakerSetting",
    "userActions.ClearConfigGroupSpeakerSetting",
    "userActions.SetConfigGroupChannel",
    "userActions.AddControlGroupFromConfigGroup",
    "userActions.SetConfigGroupLoadLimitLow",
    "userActions.SetConfigGroupLoadLimitHigh",
    "userActions.SwitchToConfigGroupPeqScreen",
    "userActions.SwitchToControlGroupScreen",
    "userActions.SelectControlGroup",
    "userActions.AddControlGroup",
    "userActions.DeleteControlGroup",
    "userActions.ChangeControlGroupName",
    "userActions.ChangeControlGroupGeqFeature",
    "userActions.ChangeControlGroupPeqFeature",
    "userActions.ChangeControlGroupDelayFeature",
    "userActions.ChangeControlGroupColor",
    "userActions.SetControlGroupChannel",
    "userActions.SetControlGroupIndex",
    "userActions.SwitchToOperateScreen",
    "userActions.StoreSystemPreset",
    "userActions.RecallSystemPreset",
    "userActions.ClearSystemPreset",
    "userActions.SelectEqFilterPoint",
    "userActions.SetEqFilterFrequency",
    "userActions.SetEqFilterGain",
    "userActions.SetEqFilterQuality",
    "userActions.SetEqFilterByPass",
    "userActions.SetEqFilterType",
    "userActions.SetEqFilterSlope",
    "userActions.SetEqFilter",
    "userActions.SetEqBypass",
    "userActions.ResetEq",
    "userActions.SetDelay",
    "userActions.SetDelayUnit",
    "userActions.SetDelayBypass",
    "userActions.SwitchToOperatePeqScreen",
    "userActions.SetGeqFilterPointGain",
    "userActions.SetGeqFilterPointBypass",
    "userActions.SwitchToSupervisionScreen",
    "userActions.ViewFaultJournal",
    "userActions.SetFaultJournalFilter",
    "userActions.ExportFaultJournal",
    "userActions.SetPeakLimiterThreshold",
    "userActions.SetPeakLimiterAttack",
    "userActions.SetPeakLimiterRelease",
    "userActions.SetPeakLimiterByPass",
    "userActions.ResetPeakLimiter",
    "userActions.SetXOverFilterType",
    "userActions.SetXOverFilterFrequency",
    "userActions.SetXOverFilterBypass",
    "userActions.SetXOverFilterTrim",
    "userActions.SetXOverFilterPolarity",
    "userActions.ResetXOverFilter",
};

// The trailing comma lets the expansions stand side by side in a braced list. The extra macro
// arguments, which describe fields, are ignored because a default-constructed action already has
// its name.
#define PELKO_TEST_NAME_OF(Name, ...) Name##Action().name(),
// Expands to a statement that needs a local variable called dispatcher where it is used.
#define PELKO_TEST_DISPATCH_DEFAULT(Name, ...) dispatcher.dispatch(Name##Action());

// The name is only a label for the failure message. Without it, a failure would point at this one
// shared line and not tell which action class caused it.
template <typename A>
void expectBadAllocWithoutHandler(const char* name)
{
    EXPECT_THROW(A().accept(nullptr), std::bad_alloc) << name;
}

// Handles a single action type, so an entry of another type in received would mean that an action
// was delivered through the wrong interface.
struct SaveOnly : quibel::client::ActionHandler<SaveProjectAction> {
    void handle(const SaveProjectAction& action) override { received.push_back(action.name()); }
    std::vector<QString> received;
};

// The same handler interface at other places in other classes: each must be reached at its own
// place, however often the classes take turns.
struct Padded {
    // The virtual destructor makes this base polymorphic, and together with the three doubles it
    // moves the handler bases that follow away from the start of the object.
    virtual ~Padded() = default;
    double padding[3] = {};
};
// Base order is the point of this type: the SaveProjectAction interface comes last, behind Padded
// and another handler interface. A cast that reused the offset found for SaveOnly would land in
// the wrong subobject here.
struct SaveBehindOthers : Padded,
                          quibel::client::ActionHandler<SaveProjectAsAction>,
                          quibel::client::ActionHandler<SaveProjectAction> {
    // Deliberately records nothing, so received counts only the calls that came through the
    // SaveProjectAction interface.
    void handle(const SaveProjectAsAction&) override {}
    void handle(const SaveProjectAction& action) override { received.push_back(action.name()); }
    std::vector<QString> received;
};
struct SaveAsOnly : quibel::client::ActionHandler<SaveProjectAsAction> {
    void handle(const SaveProjectAsAction& action) override { received.push_back(action.name()); }
    std::vector<QString> received;
};

} // namespace

TEST(ActionCatalogue, EveryClassIsNamedByItsFamilyAndClassName)
{
    const std::vector<QString> names = {PELKO_SYSTEM_ACTIONS(PELKO_TEST_NAME_OF) PELKO_USER_ACTIONS(PELKO_TEST_NAME_OF)};
    // The sizes must match before the loop indexes both lists by the same i, hence ASSERT, which
    // leaves the test at once.
    ASSERT_EQ(names.size(), std::size(expectedNames));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i], QString::fromLatin1(expectedNames[i])) << i;
}

TEST(ActionCatalogue, AcceptWithoutAHandlerRaisesBadAlloc)
{
// Defined at its place of use; #Name turns the class prefix into the label, for example "Undo" for
// UndoAction.
#define PELKO_TEST_NULL_HANDLER(Name, ...) expectBadAllocWithoutHandler<Name##Action>(#Name);
    PELKO_SYSTEM_ACTIONS(PELKO_TEST_NULL_HANDLER)
    PELKO_USER_ACTIONS(PELKO_TEST_NULL_HANDLER)
}

// The recorder lives in the test executable, so each accept below casts across the library.
TEST(ActionCatalogue, EachClassReachesItsOwnHandlerOnceInDispatchOrder)
{
    // No event loop runs in this test, so the checks below hold only if dispatch() has delivered
    // the action by the time it returns.
    quibel::client::ActionDispatcher dispatcher;
    SaveOnly saveOnly;
    ActionRecorder recorder;
    dispatcher.registerHandler(&saveOnly);
    dispatcher.registerHandler(&recorder);

    PELKO_SYSTEM_ACTIONS(PELKO_TEST_DISPATCH_DEFAULT)
    PELKO_USER_ACTIONS(PELKO_TEST_DISPATCH_DEFAULT)

    ASSERT_EQ(recorder.records.size(), std::size(expectedNames));
    // An action delivered twice would already have failed the size check; this loop finds swapped
    // or wrongly named ones.
    for (size_t i = 0; i < recorder.records.size(); ++i)
        EXPECT_EQ(recorder.records[i].name, QString::fromLatin1(expectedNames[i]));
    // SaveProjectAsAction is a class of its own, not a kind of SaveProjectAction.
    EXPECT_EQ(saveOnly.received, std::vector<QString>{QStringLiteral("userActions.SaveProject")});
}

TEST(ActionCatalogue, HandlersOfOtherLayoutsEachGetTheirOwnActionsEveryTime)
{
    quibel::client::ActionDispatcher dispatcher;
    SaveOnly first;
    SaveBehindOthers behind;
    SaveAsOnly asOnly;
    SaveOnly second;
    // Each pointer is converted to the common base here, so the concrete handler type is no longer
    // visible to the dispatcher. Two SaveOnly objects are included to show that the same layout at
    // two addresses still reaches both.
    for (quibel::client::ActionHandlerBase* handler :
         std::initializer_list<quibel::client::ActionHandlerBase*>{&first, &behind, &asOnly, &second})
        dispatcher.registerHandler(handler);
    // The two action types alternate, giving six dispatches in all. A lookup remembered from the
    // previous handler class or action would show up in the second or third round at the latest.
    for (int round = 0; round < 3; ++round) {
        dispatcher.dispatch(SaveProjectAction());
        dispatcher.dispatch(SaveProjectAsAction());
    }
    // Parentheses, not braces: this builds three copies of the string, one for each round.
    const std::vector<QString> saves(3, QStringLiteral("userActions.SaveProject"));
    EXPECT_EQ(first.received, saves);
    EXPECT_EQ(behind.received, saves);
    EXPECT_EQ(second.received, saves);
    EXPECT_EQ(asOnly.received, std::vector<QString>(3, QStringLiteral("userActions.SaveProjectAs")));
}

TEST(ActionCatalogue, FieldsStartEmptyAndTakeTheGivenValues)
{
    // A const object without an initializer compiles only if the class initializes itself, so the
    // zeros below come from the class and not from leftover memory.
    const SetEqFilterAction blank;
    EXPECT_TRUE(blank.eqFilterId.isNull());
    EXPECT_EQ(blank.frequency, 0.0);
    EXPECT_EQ(blank.gain, 0.0);
    EXPECT_EQ(blank.quality, 0.0);
    EXPECT_TRUE(SaveProjectAsAction().fileUri.isEmpty());
    EXPECT_FALSE(SaveProjectAsAction().createNewAfterSave);
    EXPECT_EQ(BeforeSwitchToScreenAction().screenOld, Screen::NONE);
    EXPECT_EQ(StoreSystemPresetAction().gpi, 0u);

    // A random id differs from the null id of a blank action, so a constructor that dropped the
    // argument would be noticed.
    const QUuid id = QUuid::createUuid();
    const SetEqFilterAction filled(id, 1000.0, -3.5, 0.7);
    EXPECT_EQ(filled.eqFilterId, id);
    EXPECT_EQ(filled.frequency, 1000.0);
    EXPECT_EQ(filled.gain, -3.5);
    // 0.7 has no exact binary form, so this equality needs the field to keep full double
    // precision. Stored as a float it would read back as about 0.69999999, while 1000.0 and -3.5
    // would survive unchanged.
    EXPECT_EQ(filled.quality, 0.7);
    // Two different screens, so exchanged constructor arguments cannot pass.
    const AfterSwitchToScreenAction switched(Screen::RACK, Screen::OPERATEPEQ);
    EXPECT_EQ(switched.screenOld, Screen::RACK);
    EXPECT_EQ(switched.screenNew, Screen::OPERATEPEQ);
    // The two flags differ for the same reason, and the space in the path shows that the text is
    // kept as given.
    const SaveProjectAsAction saveAs(QStringLiteral("/tmp/a b.vesk"), true, false);
    EXPECT_EQ(saveAs.fileUri, QStringLiteral("/tmp/a b.vesk"));
    EXPECT_TRUE(saveAs.createNewAfterSave);
    EXPECT_FALSE(saveAs.closeApplicationAfterSave);
}
