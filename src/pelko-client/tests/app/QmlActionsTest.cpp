// "userActions" and "systemActions" as QML sees them: their methods, and what a call from a
// script delivers to the handlers.

#include "ActionRecorder.h"

#include <pelko-client/app/UserActions.h>

#include <quibelclient-action/ActionDispatcher.h>

#include <gtest/gtest.h>

#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>

#include <memory>
#include <stdexcept>

using namespace pelko::client;

namespace {

// Entries are compared by position with the methods in the meta-object, including parameter types
// and names. A method that is added, moved or renamed needs the same change at the same place
// here.
const char* const userSignatures[] = {
    "createNewProject()",
    "loadProject(QString fileUri)",
    "saveProject(bool createNewAfterSave, bool closeApplicationAfterSave)",
    "saveProjectAs(QString fileUri, bool createNewAfterSave, bool closeApplicationAfterSave)",
    "replaceChangedProjectFile(bool createNewAfterSave, bool closeApplicationAfterSave)",
    "previewGoOnline()",
    "goOnline(bool writing)",
    "goOffline()",
    "setStandby(bool standby)",
    "loadRecentProject(QString filePath)",
    "refreshRecentProjects()",
    "restoreRecovery()",
    "discardRecovery()",
    "exitWithoutSaving()",
    "undo()",
    "redo()",
    "refreshHistory()",
    "setControlGroupGain(QUuid relativeFaderId, double gain)",
    "setControlGroupMute(QUuid relativeFaderId, bool mute)",
    "resolveGroupErrors(QUuid controlGroupId)",
    "setTemperatureUnit(QUuid systemSettingServerId, QString key)",
    "setTemperature(QUuid systemSettingServerId, float temp)",
    "setDefaultDelayUnit(QUuid systemSettingServerId, QString key)",
    "switchToRackScreen()",
    "dropAmplifierTypeIntoRackSlot(QUuid amplifierTypeId, int slotIndex)",
    "dropDiscoveredDeviceIntoRackSlot(QUuid discoveredDeviceId, int slotIndex)",
    "dropAmplifierIntoRackSlot(QUuid amplifierId, int slotIndex)",
    "deleteAmplifierFromRackSlot(QUuid ampliferId)",
    "identifyAmplifierInRack(QUuid ampliferId, bool active)",
    "identifyDiscoveredDevice(QUuid discoveredDeviceId, bool active)",
    "switchToAmplifierScreen()",
    "selectAmplifierDevice(int slotIndex)",
    "changeAmpliferName(QString name)",
    "changeAmpliferMode(bool bridged)",
    "uploadFirmware(QString fileName)",
    "clearFirmwareLog()",
    "switchToConfigGroupScreen()",
    "selectConfigGroup(QUuid configGroupId)",
    "addConfigGroup()",
    "deleteConfigGroup()",
    "changeConfigGroupName(QString name)",
    "changeConfigGroupInputRouting(QString inputRouting)",
    "setConfigGroupSpeakerSetting(QString speakerSettingFilePath)",
    "clearConfigGroupSpeakerSetting()",
    "setConfigGroupChannel(QUuid channelServerId, bool selected)",
    "addControlGroupFromConfigGroup()",
    "setConfigGroupLoadLimitLow(double value)",
    "setConfigGroupLoadLimitHigh(double value)",
    "switchToConfigGroupPeqScreen(QUuid configGroupId, QString modeHint)",
    "switchToControlGroupScreen()",
    "selectControlGroup(QUuid controlGroupId)",
    "addControlGroup()",
    "deleteControlGroup()",
    "changeControlGroupName(QString name)",
    "changeControlGroupGeqFeature(bool active)",
    "changeControlGroupPeqFeature(bool active)",
    "changeControlGroupDelayFeature(bool active)",
    "changeControlGroupColor(QString colorKey)",
    "setControlGroupChannel(QUuid channelId, bool selected)",
    "setControlGroupIndex(int indexOffset)",
    "switchToOperateScreen()",
    "storeSystemPreset(QUuid systemPresetServerId, QString description, uint gpi)",
    "recallSystemPreset(QUuid systemPresetServerId)",
    "clearSystemPreset(QUuid systemPresetServerId)",
    "selectEqFilterPoint(QUuid operatePeqScreenFilterPointId)",
    "setEqFilterFrequency(QUuid eqFilterId, double frequency)",
    "setEqFilterGain(QUuid eqFilterId, double gain)",
    "setEqFilterQuality(QUuid eqFilterId, double quality)",
    "setEqFilterByPass(QUuid eqFilterId, bool byPass)",
    "setEqFilterType(QUuid eqFilterId, QString filterTypeKey)",
    "setEqFilterSlope(QUuid eqFilterId, QString filterSlopeKey)",
    "setEqFilter(QUuid eqFilterId, double frequency, double gain, double quality)",
    "setEqBypass(QUuid eqFilterBankId, bool bypass)",
    "resetEq(QUuid eqFilterBankId)",
    "setDelay(QUuid delayServerId, double value)",
    "setDelayUnit(QUuid delayServerId, QString key)",
    "setDelayBypass(QUuid delayServerId, bool bypass)",
    "switchToOperatePeqScreen(QUuid controlGroupId, QString modeHint)",
    "setGeqFilterPointGain(QUuid geqFilterPointServerId, double value)",
    "setGeqFilterPointBypass(QUuid geqFilterPointServerId, bool value)",
    "switchToSupervisionScreen()",
    "viewFaultJournal(bool shown)",
    "setFaultJournalFilter(QString serialNumber)",
    "exportFaultJournal(QString fileUri)",
    "setPeakLimiterThreshold(QUuid peakLimiterServerId, double threshold)",
    "setPeakLimiterAttack(QUuid peakLimiterServerId, double attack)",
    "setPeakLimiterRelease(QUuid peakLimiterServerId, double release)",
    "setPeakLimiterByPass(QUuid peakLimiterServerId, bool byPass)",
    "resetPeakLimiter(QUuid peakLimiterServerId)",
    "setXOverFilterType(QUuid xOverFilterServerId, QString filter, QString type)",
    "setXOverFilterFrequency(QUuid xOverFilterServerId, QString filter, double frequency)",
    "setXOverFilterBypass(QUuid xOverFilterServerId, bool bypass)",
    "setXOverFilterTrim(QUuid xOverFilterServerId, double trim)",
    "setXOverFilterPolarity(QUuid xOverFilterServerId, bool inverted)",
    "resetXOverFilter(QUuid xOverFilterServerId)",
};

// The screen parameters carry their full namespace because the text is compared with the type name
// in the meta-object, and argumentFor selects its branch by that same name.
const char* const systemSignatures[] = {
    "initalizeApplication()",
    "shutdownApplication()",
    "resetProjectSpace()",
    "onlineStateChanged()",
    "beforeSwitchToScreen(pelko::client::Screen::Type screenOld, pelko::client::Screen::Type screenNew)",
    "afterSwitchToScreen(pelko::client::Screen::Type screenOld, pelko::client::Screen::Type screenNew)",
};

// Uuid values as screens hold them: properties of a QObject.
class Ids : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUuid some READ some CONSTANT)
    Q_PROPERTY(QUuid none READ none CONSTANT)
public:
    // The value is fixed, so the temporary Ids in argumentFor and the instance seen by the script
    // give the same uuid. A property is used because a script has no literal for a QUuid.
    QUuid some() const { return QUuid("{5c3a9f0e-2b7d-4e61-9a8c-0d1e2f3a4b5c}"); }
    QUuid none() const { return QUuid(); }
};

// Builds the text form used in the lists above, such as "goOnline(bool writing)". A method without
// parameters ends in "()", because joining an empty list gives an empty string.
QString signatureOf(const QMetaMethod& method)
{
    QStringList parameters;
    for (int i = 0; i < method.parameterCount(); ++i)
        parameters << QString::fromLatin1(method.parameterTypes().at(i) + ' ' + method.parameterNames().at(i));
    return QString::fromLatin1(method.name()) + '(' + parameters.join(QStringLiteral(", ")) + ')';
}

// Pairs the source text written into the call with the value the handler should receive. The
// variant's type matters as much as its value, since callEachMethod compares both.
struct Argument {
    QString script;
    QVariant expected;
};

// Plain values keep their order visible (positions differ); edge values are the empty ones.
Argument argumentFor(const QByteArray& type, int position, int doublesBefore, bool edge)
{
    if (type == "QUuid")
        return edge ? Argument{"ids.none", QVariant::fromValue(QUuid())}
                    : Argument{"ids.some", QVariant::fromValue(Ids().some())};
    // The position is part of the text, so two swapped strings are noticed: setXOverFilterType
    // gets 'text 1 Ω' and 'text 2 Ω'. The omega lies outside Latin-1 and would be lost in a
    // conversion to it.
    if (type == "QString")
        return edge ? Argument{"''", QString()}
                    : Argument{QStringLiteral("'text %1 \u03A9'").arg(position), QStringLiteral("text %1 \u03A9").arg(position)};
    if (type == "bool") {
        // Plain values are true at even positions and false at odd ones, and the edge run flips
        // them. saveProject is therefore called with (true, false) and then (false, true), so
        // neighbours differ and each flag is tried both ways.
        const bool value = (position % 2 == 0) != edge;
        return {value ? "true" : "false", value};
    }
    // Negative numbers show that the sign survives; a slot index at position 1 is sent as -8.
    if (type == "int")
        return edge ? Argument{"0", 0} : Argument{QString::number(-7 - position), -7 - position};
    // This is the largest 32-bit unsigned value, so passing through a signed int on the way would
    // change it.
    if (type == "uint")
        return edge ? Argument{"0", 0u} : Argument{"4294967295", 4294967295u};
    // 0.1 has no exact binary form. The script holds it as a double, and the handler must receive
    // precisely the nearest float, 0.1f.
    if (type == "float")
        return edge ? Argument{"-2.5", -2.5f} : Argument{"0.1", 0.1f};
    if (type == "double") {
        // setEqFilter gets 40, 40.25 and 40.5, so its three doubles can't trade places unnoticed.
        // Quarter steps are exact in binary and short enough for QString::number, so the script
        // text parses back to the same value. In the edge run all doubles are -0.5 and order is
        // not visible.
        const double value = edge ? -0.5 : 40.0 + 0.25 * doublesBefore;
        return {QString::number(value), value};
    }
    // The script passes plain numbers and the expected variants hold int, so a recorded screen
    // field must be an int as well. The plain run sends 3 for the old screen and 4 for the new
    // one.
    if (type == "pelko::client::Screen::Type")
        return edge ? Argument{"0", 0} : Argument{QString::number(3 + position), 3 + position};
    // A parameter type without a branch fails the test instead of being skipped, so a new type in
    // an action needs its own values here.
    ADD_FAILURE() << "no argument for " << type.constData();
    return {};
}

// Member order matters: both action objects take the dispatcher's address, so it is constructed
// first and destroyed last. Each test gets a new fixture and therefore starts with an empty
// recorder.
struct QmlActions : ::testing::Test {
    quibel::client::ActionDispatcher dispatcher;
    ActionRecorder recorder;
    Ids ids;
    QQmlEngine engine;
    UserActions userActions{&dispatcher};
    SystemActions systemActions{&dispatcher};

    static void SetUpTestSuite() { registerEnumTypes(); }

    void SetUp() override
    {
        dispatcher.registerHandler(&recorder);
        // The names set here are the ones scripts use, and callEachMethod receives them as
        // objectName. The context does not take ownership; the fixture keeps the objects.
        engine.rootContext()->setContextProperty("ids", &ids);
        engine.rootContext()->setContextProperty("userActions", &userActions);
        engine.rootContext()->setContextProperty("systemActions", &systemActions);
    }

    // Evaluation is synchronous, and callers read the recorder right after it returns, so delivery
    // must be finished by then. A script error is reported with its script but does not end the
    // test.
    void run(const QString& script)
    {
        QQmlExpression expression(engine.rootContext(), nullptr, script);
        expression.evaluate();
        EXPECT_FALSE(expression.hasError()) << script.toStdString() << ": "
                                            << expression.error().toString().toStdString();
    }

    // Calls every method of the object from a script, once with plain and once with edge
    // values, and checks that each call delivered its own action once, fields unchanged.
    void callEachMethod(const QObject& object, const QString& objectName, const QString& family)
    {
        const QMetaObject* meta = object.metaObject();
        for (bool edge : {false, true}) {
            // Starting at methodOffset() leaves out what QObject contributes, such as
            // deleteLater().
            for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
                const QMetaMethod method = meta->method(i);
                QStringList scripts;
                QVariantList expected;
                int doubles = 0;
                for (int p = 0; p < method.parameterCount(); ++p) {
                    const QByteArray type = method.parameterTypes().at(p);
                    // The count is raised only after the argument is made, so the first double
                    // sees 0 and becomes 40.
                    const Argument argument = argumentFor(type, p, doubles, edge);
                    doubles += type == "double";
                    scripts << argument.script;
                    expected << argument.expected;
                }
                // Clearing before each call makes the later size check apply to this call alone.
                recorder.records.clear();
                run(objectName + '.' + QString::fromLatin1(method.name()) + '(' + scripts.join(", ") + ')');

                // The recorded name is the method name with a capital first letter behind the
                // family: goOnline must arrive as "userActions.GoOnline".
                QString name = QString::fromLatin1(method.name());
                name[0] = name[0].toUpper();
                // front() needs an element, so a wrong count has to stop here. ASSERT leaves the
                // whole function, and the remaining methods are then not tried.
                ASSERT_EQ(recorder.records.size(), 1u) << name.toStdString();
                const RecordedAction& got = recorder.records.front();
                EXPECT_EQ(got.name, family + '.' + name);
                ASSERT_EQ(got.fields.size(), expected.size()) << name.toStdString();
                for (int p = 0; p < expected.size(); ++p) {
                    // Types are compared separately because QVariant's own comparison can convert
                    // between numeric types and would accept an int where a double is expected.
                    EXPECT_EQ(got.fields[p].userType(), expected[p].userType()) << name.toStdString() << " #" << p;
                    EXPECT_EQ(got.fields[p], expected[p]) << name.toStdString() << " #" << p << ": "
                                                           << got.fields[p].toString().toStdString();
                }
            }
        }
    }
};

void expectMethods(const QMetaObject& meta, const char* const* signatures, size_t count)
{
    // Equal numbers mean that the class adds no properties of its own to those it inherits.
    EXPECT_EQ(meta.propertyCount(), meta.propertyOffset());
    // The loop uses one index for both lists, so their lengths must agree before it starts.
    ASSERT_EQ(static_cast<size_t>(meta.methodCount() - meta.methodOffset()), count);
    for (size_t i = 0; i < count; ++i) {
        const QMetaMethod method = meta.method(meta.methodOffset() + static_cast<int>(i));
        EXPECT_EQ(signatureOf(method), QString::fromLatin1(signatures[i]));
        // Method excludes signals and slots, so the actions must be declared as invokable methods.
        EXPECT_EQ(method.methodType(), QMetaMethod::Method) << signatures[i];
        EXPECT_EQ(method.access(), QMetaMethod::Public) << signatures[i];
        EXPECT_EQ(method.returnType(), QMetaType::Void) << signatures[i];
    }
}

} // namespace

// The static meta-objects are enough here, so neither an engine nor a dispatcher is needed. The
// counts come from the arrays, and a new entry is picked up without further change.
TEST(QmlActionObjects, MetaObjectsListExactlyTheActionsInOrder)
{
    EXPECT_STREQ(UserActions::staticMetaObject.className(), "pelko::client::UserActions");
    EXPECT_STREQ(SystemActions::staticMetaObject.className(), "pelko::client::SystemActions");
    expectMethods(UserActions::staticMetaObject, userSignatures, std::size(userSignatures));
    expectMethods(SystemActions::staticMetaObject, systemSignatures, std::size(systemSignatures));
}

TEST_F(QmlActions, EveryUserMethodDeliversItsActionWithTheArgumentsUnchanged)
{
    callEachMethod(userActions, "userActions", "userActions");
}

TEST_F(QmlActions, EverySystemMethodDeliversItsActionWithTheArgumentsUnchanged)
{
    callEachMethod(systemActions, "systemActions", "systemActions");
}

// Screens may be given as bare numbers or by their names in ScreenEnum, and both must reach the
// handler as the same enum values. The number 3 arrives as CONFIGGROUP.
TEST_F(QmlActions, ScreensArriveAsTheirEnumValues)
{
    run("systemActions.beforeSwitchToScreen(3, 3)");
    // ScreenEnum needs an import, which a bare expression cannot contain, so this call comes from
    // a small component. Its onCompleted handler runs during create(), and the action is recorded
    // by the time that returns.
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\nimport Pelko.Enums 1.0\n"
                      "QtObject { Component.onCompleted: "
                      "systemActions.afterSwitchToScreen(ScreenEnum.RACK, ScreenEnum.SUPERVISION) }",
                      QUrl("qrc:/QmlActionsTest.qml"));
    // The caller owns the created object. create() returns null when the source does not compile,
    // and errorString() then holds the reason.
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();

    // Nothing is cleared between the two calls, so record 0 is from the expression and record 1
    // from the component.
    ASSERT_EQ(recorder.records.size(), 2u);
    EXPECT_EQ(recorder.records[0].name, QStringLiteral("systemActions.BeforeSwitchToScreen"));
    EXPECT_EQ(recorder.records[0].fields, (QVariantList{Screen::CONFIGGROUP, Screen::CONFIGGROUP}));
    EXPECT_EQ(recorder.records[1].name, QStringLiteral("systemActions.AfterSwitchToScreen"));
    EXPECT_EQ(recorder.records[1].fields, (QVariantList{Screen::RACK, Screen::SUPERVISION}));
}

namespace {
struct ThrowingGainHandler : quibel::client::ActionHandler<SetEqFilterGainAction> {
    void handle(const SetEqFilterGainAction&) override { throw std::runtime_error("refused"); }
};
} // namespace

TEST_F(QmlActions, AThrowingHandlerStopsNeitherTheCallNorTheNextHandler)
{
    // The fixture's dispatcher already has the recorder, so a second one is built with the
    // throwing handler registered first. In the other order the recorder would have its action
    // before anything was thrown, and the test would prove nothing about the next handler.
    ThrowingGainHandler thrower;
    quibel::client::ActionDispatcher throwingFirst;
    throwingFirst.registerHandler(&thrower);
    throwingFirst.registerHandler(&recorder);
    UserActions actions(&throwingFirst);
    engine.rootContext()->setContextProperty("throwingFirst", &actions);

    // run() also checks that the script saw no error, so the exception must not reach QML.
    run("throwingFirst.setEqFilterGain(ids.some, 40.0)");
    // The recorder is registered with both dispatchers, but this call goes through throwingFirst
    // alone, so exactly one record is expected.
    ASSERT_EQ(recorder.records.size(), 1u);
    EXPECT_EQ(recorder.records[0].fields, (QVariantList{QVariant::fromValue(ids.some()), 40.0}));
}

#include "QmlActionsTest.moc"
