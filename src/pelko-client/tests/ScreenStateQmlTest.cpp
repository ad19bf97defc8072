// What the screens read of their states: through QbEntityProxy by alias or by uuid, child
// entities and owned models, and tiles in a view.

#include "EventLoop.h"

#include <pelko-client/entity/AmplifierScreenState.h>
#include <pelko-client/entity/ConfigGroupPeqScreenState.h>
#include <pelko-client/entity/ConfigGroupScreenState.h>
#include <pelko-client/entity/ControlGroupScreenState.h>
#include <pelko-client/entity/OperatePeqScreenState.h>
#include <pelko-client/entity/OperateScreenState.h>
#include <pelko-client/entity/RackScreenState.h>
#include <pelko-client/entity/SupervisionAmplifierChannelDetail.h>
#include <pelko-client/entity/SupervisionScreenState.h>

#include <quibelclient-modelqmlbridge/QmlEntityProxy.h>

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <functional>
#include <memory>

using namespace pelko::client;
using quibel::client::Entity;

namespace {

// The comma fold expands to one registration per type. Anonymous types are known to QML but cannot
// be created from a document.
template <typename... T>
void registerAnonymous()
{
    (qmlRegisterAnonymousType<T>("Pelko.Test", 1), ...);
}

// Members are destroyed in reverse order, so the engine goes before the held entities and the
// context its documents read from.
struct ScreenQml : ::testing::Test {
    quibel::client::EntityContext context;
    QList<QSharedPointer<Entity>> held;
    QQmlEngine engine;
    QList<QQmlError> warnings;
    std::unique_ptr<QObject> root; // destroyed first: the document goes before what it reads

    // Type registration is global to the process, so it runs once for the suite and not for each
    // test.
    static void SetUpTestSuite()
    {
        // Module, version and type name have to match the import and the element written in the
        // documents below.
        qmlRegisterType<quibel::client::QmlEntityProxy>("QuibelClient.ModelQmlBridge", 1, 0, "QbEntityProxy");
        registerAnonymous<AmplifierScreenState, ConfigGroupPeqScreenState, ConfigGroupScreenState,
                          ConfigGroupTabProxyListModel, ControlGroupScreenState, ControlGroupTabProxyListModel,
                          OperateScreenState, OperateScreenGroup, OperateScreenGroupProxyListModel,
                          OperateScreenSystemPreset, OperateScreenSystemPresetProxyListModel, OperatePeqScreenState,
                          RackScreenState, RackScreenDeviceDiscoveryEntryProxyListModel, SupervisionScreenState,
                          SupervisionAmplifierChannelDetail, Delay, Equalizer, EqualizerFilter, PeakLimiter,
                          XOverFilter, RelativeFader, VU>();
    }

    void SetUp() override
    {
        // A failing binding does not stop a document from loading; it only produces a warning.
        // Collecting them lets TearDown turn such an error into a test failure.
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& w) { warnings += w; });
        // Done before the first create(), so each document is built on a root context that already
        // has the provider.
        quibel::client::QmlEntityProxy::registerEntityProvider(engine.rootContext(), &context);
    }
    void TearDown() override
    {
        // The document goes before the check, so warnings raised while it is being destroyed count
        // as well.
        root.reset();
        // The streamed message is evaluated only when the expectation fails, so first() is not
        // called on an empty list.
        EXPECT_TRUE(warnings.isEmpty()) << warnings.first().toString().toStdString();
    }

    // Attaches the state under its class's alias, which is how the entityAlias binding finds it.
    // The strong pointer in held keeps it alive until the fixture ends.
    template <typename T>
    QSharedPointer<T> attachState()
    {
        auto state = T::create();
        context.attach(state, T::ALIAS);
        held.append(state);
        return state;
    }
    // Attached without an alias, so the item is reached by its uuid or through a model that lists
    // it.
    template <typename T>
    QSharedPointer<T> attachItem()
    {
        auto item = T::create();
        context.attach(item);
        held.append(item);
        return item;
    }

    // Builds a document from text and makes it the fixture's root. It returns null when the text
    // does not load: an ASSERT cannot be used in a function that returns a value, so callers check
    // the result.
    QObject* create(const QByteArray& body)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.15\nimport QtQuick.Window 2.15\n"
                          "import QuibelClient.ModelQmlBridge 1.0\n" + body,
                          QUrl("qrc:/ScreenStateQmlTest.qml"));
        // The new document is created before reset() destroys the previous one, so the two exist
        // together for a moment.
        root.reset(component.create());
        EXPECT_TRUE(root) << component.errorString().toStdString();
        return root.get();
    }
    // Reads one expression over the proxy's data, "unresolved" while the proxy has none.
    QVariant readThroughProxy(const QString& binding, const QString& expression)
    {
        // The two-argument arg() fills both places in one pass, so a percent sign in the binding
        // is not taken for a placeholder. The value is read straight after creation without
        // running the event loop, so the proxy has to have its data by then.
        QObject* object = create(QStringLiteral("QtObject {\n"
                                                "  property QtObject proxy: QbEntityProxy { %1 }\n"
                                                "  readonly property var value: proxy.data ? (%2) : \"unresolved\"\n"
                                                "}\n")
                                     .arg(binding, expression)
                                     .toUtf8());
        return object ? object->property("value") : QVariant();
    }
};

} // namespace

// All states are filled before the first document is made, and each table row then reads one
// expression through a fresh proxy.
TEST_F(ScreenQml, EveryAliasedStateResolvesWithItsPropertiesChildrenAndModels)
{
    auto amplifier = attachState<AmplifierScreenState>();
    amplifier->setDeviceNameFromServer("Amp 1", true);
    auto peq = attachState<ConfigGroupPeqScreenState>();
    peq->speakerSettingXOverDelay()->setDelayFromServer(2.5, false);
    peq->setModeHint("XOVER");
    auto configGroup = attachState<ConfigGroupScreenState>();
    configGroup->configGroupTabs()->add(&context, attachItem<ConfigGroupTab>()->getId());
    configGroup->configGroupTabs()->add(&context, attachItem<ConfigGroupTab>()->getId());
    configGroup->speakerSettingPeakLimiter()->setThresholdFromServer(15.0, false);
    auto controlGroup = attachState<ControlGroupScreenState>();
    controlGroup->controlGroupTabs()->add(&context, attachItem<ControlGroupTab>()->getId());
    auto operate = attachState<OperateScreenState>();
    operate->activeSystemPreset()->setLabel("Evening");
    auto operatePeq = attachState<OperatePeqScreenState>();
    operatePeq->setColorKey("blue");
    auto rack = attachState<RackScreenState>();
    rack->rackScreenDeviceDiscoveryEntrys()->add(&context, attachItem<RackScreenDeviceDiscoveryEntry>()->getId());
    attachState<SupervisionScreenState>();

    struct Case {
        QString alias;
        QString expression;
        QVariant expected;
    };
    // Some rows read values set above, others the initial ones: the tab index 16, the gain and
    // input of -80 and the preset count 0 are set nowhere in this test.
    const Case cases[] = {
        {AmplifierScreenState::ALIAS, "proxy.data.deviceName", "Amp 1"},
        {ConfigGroupPeqScreenState::ALIAS, "proxy.data.modeHint", "XOVER"},
        {ConfigGroupPeqScreenState::ALIAS, "proxy.data.speakerSettingXOverDelay.delay", 2.5},
        {ConfigGroupScreenState::ALIAS, "proxy.data.configGroupTabs.count", 2},
        {ConfigGroupScreenState::ALIAS, "proxy.data.speakerSettingPeakLimiter.threshold", 15.0},
        {ControlGroupScreenState::ALIAS, "proxy.data.minTabIndex", 16},
        {ControlGroupScreenState::ALIAS, "proxy.data.controlGroupTabs.length", 1},
        {OperateScreenState::ALIAS, "proxy.data.activeSystemPreset.label", "Evening"},
        {OperateScreenState::ALIAS, "proxy.data.operateScreenSystemPresets.count", 0},
        {OperatePeqScreenState::ALIAS, "proxy.data.colorKey", "blue"},
        {OperatePeqScreenState::ALIAS, "proxy.data.relativeFader.gain", -80.0},
        {OperatePeqScreenState::ALIAS, "proxy.data.vU.input", -80.0},
        {RackScreenState::ALIAS, "proxy.data.rackScreenDeviceDiscoveryEntrys.count", 1},
        {SupervisionScreenState::ALIAS, "proxy.data.id !== undefined", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.alias + ": " + c.expression).toStdString());
        const QVariant value = readThroughProxy(QStringLiteral("entityAlias: \"%1\"").arg(c.alias), c.expression);
        // Compared as text because a JavaScript number may come back as an integer or a double;
        // 15.0 gives "15" either way.
        EXPECT_EQ(value.toString(), c.expected.toString());
    }
}

TEST_F(ScreenQml, ChannelDetailIsReachedByItsUuid)
{
    auto detail = attachItem<SupervisionAmplifierChannelDetail>();
    const QString id = detail->getId().toString(QUuid::WithoutBraces);
    // An unresolved proxy would give the text "unresolved", which converts to 0 and so fails
    // against -80.
    EXPECT_EQ(readThroughProxy(QStringLiteral("entityId: \"%1\"").arg(id), "proxy.data.inputVU").toDouble(), -80.0);
}

TEST_F(ScreenQml, ListViewMakesOneDelegatePerTileReadingItsLabelAndFader)
{
    auto operate = attachState<OperateScreenState>();
    for (int i = 0; i < 3; ++i) {
        auto tile = attachItem<OperateScreenGroup>(); // attaches its meter and fader with it
        tile->setLabel(QStringLiteral("Group %1").arg(i + 1));
        // For the first tile the product is -0.0, which JavaScript prints as "0"; the others give
        // -10 and -20.
        tile->relativeFader()->setGainFromServer(-10.0 * i, false);
        operate->operateScreenGroups()->add(&context, tile->getId());
    }
    // Has to be set before the document is created, because the view binds to the name tiles. An
    // undefined name would raise a warning and fail TearDown.
    engine.rootContext()->setContextProperty("tiles", operate->operateScreenGroups());
    // A ListView makes delegates only for the visible area and a small margin. Three rows of 20
    // fit into the height of 300, so each tile gets one. The push changes the array in place and
    // sends no change signal for seen, so the test has to poll it.
    QObject* window = create("Window {\n"
                             "  id: root\n"
                             "  width: 200; height: 300; visible: true\n"
                             "  property var seen: []\n"
                             "  ListView {\n"
                             "    objectName: \"list\"\n"
                             "    anchors.fill: parent\n"
                             "    model: tiles\n"
                             "    delegate: Text {\n"
                             "      height: 20\n"
                             "      text: modelData.label\n"
                             "      Component.onCompleted: root.seen.push(modelData.label + \" \" + modelData.relativeFader.gain)\n"
                             "    }\n"
                             "  }\n"
                             "}\n");
    ASSERT_TRUE(window);
    auto* list = window->findChild<QObject*>("list");
    ASSERT_TRUE(list);
    // Lays the view out now instead of waiting for the window's next frame.
    QMetaObject::invokeMethod(list, "forceLayout");
    // The result is not checked, since a timeout shows in the next comparison together with the
    // entries that did arrive.
    waitFor([&] { return window->property("seen").toList().size() >= 3; });
    EXPECT_EQ(window->property("seen").toStringList(), (QStringList{"Group 1 0", "Group 2 -10", "Group 3 -20"}));
    EXPECT_EQ(list->property("count").toInt(), 3);
}
