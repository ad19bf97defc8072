// What the screens read: entities through QbEntityProxy, their lists, and list models in a view.

#include <pelko-client/entity/ApplicationState.h>
#include <pelko-client/entity/Equalizer.h>
#include <pelko-client/entity/RelativeFader.h>

#include <quibelclient-modelqmlbridge/QmlEntityProxy.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

using namespace pelko::client;

namespace {

// Fixture that loads a small QML document over live entities. Members are destroyed in reverse
// order of declaration, so the document goes before the engine, the engine before the model and
// the entities, and the context last of all. Keep that order when adding members.
struct Qml : ::testing::Test {
    quibel::client::EntityContext context;
    QSharedPointer<ApplicationState> state = ApplicationState::create();
    QList<QSharedPointer<AmplifierRackSlot>> rackSlots;
    AmplifierRackSlotProxyListModel slotModel;
    QQmlEngine engine;
    QList<QQmlError> warnings;
    std::unique_ptr<QObject> root; // destroyed first: the view goes before its model

    // Type registration is process-wide, so it is done once for the suite and not for each test's
    // engine.
    static void SetUpTestSuite()
    {
        qmlRegisterType<quibel::client::QmlEntityProxy>("QuibelClient.ModelQmlBridge", 1, 0, "QbEntityProxy");
        // Registered anonymously: QML can read properties and list elements of these types, but a
        // document cannot create one by name.
        qmlRegisterAnonymousType<AmplifierRackSlot>("Pelko.Test", 1);
        qmlRegisterAnonymousType<AmplifierType>("Pelko.Test", 1);
        qmlRegisterAnonymousType<Equalizer>("Pelko.Test", 1);
        qmlRegisterAnonymousType<EqualizerFilter>("Pelko.Test", 1);
        qmlRegisterAnonymousType<RelativeFader>("Pelko.Test", 1);
        registerEnumTypes();
    }

    // All data and context properties are in place before a test calls create(), so the first
    // evaluation of a binding already finds them.
    void SetUp() override
    {
        state->setProjectTitle("Show");
        state->setServerApplicationState(ServerApplicationStatus::LOADED);
        context.attach(state, ApplicationState::ALIAS);
        int index = 0;
        for (const QUuid& id : AmplifierRackSlot::fixedIds()) {
            auto slot = AmplifierRackSlot::create(id);
            // The increment comes first, so the slots carry the indexes 1 to 8 and the serial
            // numbers SN1 to SN8, in the order of fixedIds().
            slot->setIndex(++index);
            slot->setSerialnumber(QStringLiteral("SN%1").arg(index));
            context.attach(slot);
            rackSlots.append(slot);
            state->addAmplifierRackSlot(&context, id);
            slotModel.add(&context, id);
        }
        // A binding that throws leaves its property unset and only reports a warning. Gathering
        // the warnings here lets a test fail on them at its end.
        QObject::connect(&engine, &QQmlEngine::warnings, [this](const QList<QQmlError>& w) { warnings += w; });
        quibel::client::QmlEntityProxy::registerEntityProvider(engine.rootContext(), &context);
        engine.rootContext()->setContextProperty("slotModel", &slotModel);
    }

    QObject* create(const QByteArray& body)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.15\nimport QtQuick.Window 2.15\n"
                          "import QuibelClient.ModelQmlBridge 1.0\nimport Pelko.Enums 1.0\n" + body,
                          QUrl("qrc:/EntityQmlTest.qml"));
        root.reset(component.create());
        EXPECT_TRUE(root) << component.errorString().toStdString();
        return root.get();
    }
};

} // namespace

TEST_F(Qml, ProxyReadsStatePropertiesListsAndEnums)
{
    // The bindings test proxy.data before using it, as they may be evaluated before the proxy has
    // its entity. A slotCount of -1 would mean no entity, while 0 would mean an empty list.
    QObject* object = create("QtObject {\n"
                             "  property QtObject proxy: QbEntityProxy { entityAlias: \"ApplicationState\" }\n"
                             "  readonly property string title: proxy.data ? proxy.data.projectTitle : \"\"\n"
                             "  readonly property string firstSerial:\n"
                             "      proxy.data ? proxy.data.amplifierRackSlots[0].serialnumber : \"\"\n"
                             "  readonly property int slotCount: proxy.data ? proxy.data.amplifierRackSlots.length : -1\n"
                             "  readonly property bool loaded:\n"
                             "      proxy.data ? proxy.data.serverApplicationState === ServerApplicationStatusEnum.LOADED : false\n"
                             "  readonly property bool noScreen: proxy.data ? proxy.data.activeScreen === ScreenEnum.NONE : false\n"
                             "}\n");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->property("title").toString(), "Show");
    EXPECT_EQ(object->property("firstSerial").toString(), "SN1");
    EXPECT_EQ(object->property("slotCount").toInt(), 8);
    EXPECT_TRUE(object->property("loaded").toBool());
    EXPECT_TRUE(object->property("noScreen").toBool());

    // No event loop runs between the setters and the checks, so the changed signals must update
    // the bindings directly. firstSerial depends on the list and also on the serial number of its
    // first element; this step changes only the latter.
    state->setProjectTitle("Renamed");
    rackSlots.first()->setSerialnumber("SN-new");
    EXPECT_EQ(object->property("title").toString(), "Renamed");
    EXPECT_EQ(object->property("firstSerial").toString(), "SN-new");
    // Now only the list changes: the second slot becomes the first element, so firstSerial goes
    // from SN-new to SN2 and the count from 8 to 1.
    state->setAmplifierRackSlots({rackSlots.at(1)->getId()});
    EXPECT_EQ(object->property("firstSerial").toString(), "SN2");
    EXPECT_EQ(object->property("slotCount").toInt(), 1);
    // The streamed message is evaluated only when the expectation fails, so first() is not called
    // on an empty list.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.first().toString().toStdString();
}

TEST_F(Qml, ListViewMakesOneDelegatePerRowAndGcLeavesTheEntities)
{
    // Eight delegates of height 20 need 160 of the 400 available, so the view has room for every
    // row without scrolling. Each delegate records its index once on completion, which exposes a
    // duplicate or a wrong order, and stores its entity in a JavaScript array.
    QObject* window = create("Window {\n"
                             "  id: root\n"
                             "  width: 200; height: 400; visible: true\n"
                             "  property var indexes: []\n"
                             "  property var held: []\n"
                             "  ListView {\n"
                             "    objectName: \"list\"\n"
                             "    anchors.fill: parent\n"
                             "    model: slotModel\n"
                             "    delegate: Text {\n"
                             "      height: 20\n"
                             "      text: modelData.index\n"
                             "      Component.onCompleted: { root.indexes.push(modelData.index); root.held.push(modelData) }\n"
                             "    }\n"
                             "  }\n"
                             "}\n");
    ASSERT_TRUE(window);
    auto* list = window->findChild<QObject*>("list");
    ASSERT_TRUE(list);
    QMetaObject::invokeMethod(list, "forceLayout");
    QElapsedTimer clock;
    clock.start();
    // Delegates may still be created after forceLayout, so events are processed until eight have
    // reported. The 10 second limit turns a missing delegate into a failed comparison below
    // instead of a hang.
    while (window->property("indexes").toList().size() < 8 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    QVariantList expected;
    for (int i = 1; i <= 8; ++i)
        expected.append(i);
    EXPECT_EQ(window->property("indexes").toList(), expected);
    EXPECT_EQ(list->property("count").toInt(), 8);

    // If the engine took ownership of an entity, it would delete it in spite of the shared
    // pointers in rackSlots. A QPointer becomes null when its object is destroyed and so reveals
    // this.
    QList<QPointer<AmplifierRackSlot>> watched;
    for (const auto& slot : rackSlots)
        watched.append(slot.data());
    // Emptied first, because references in the array would keep the entities reachable and out of
    // the collector's scope.
    window->setProperty("held", QVariantList());
    engine.collectGarbage();
    // Collected objects are deleted through deleteLater, and processEvents alone does not deliver
    // such events here. Without this line a wrongful deletion could go unnoticed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    for (const auto& slot : watched)
        EXPECT_FALSE(slot.isNull());
    EXPECT_TRUE(warnings.isEmpty()) << warnings.first().toString().toStdString();
}

TEST_F(Qml, EqualizerRowsAndFaderTicksReadAsArraysAndStayReadOnly)
{
    auto eq = Equalizer::create();
    auto filter = EqualizerFilter::create();
    filter->setGainFromServer(-4.5, false);
    context.attach(filter);
    context.attach(eq);
    eq->addEqualizerFilter(&context, filter->getId());
    auto fader = RelativeFader::create();
    fader->setGainTicks({-12.0, -80.0});
    // These entities are handed to the document directly, without a proxy. The fader is not
    // attached to the context: its ticks are plain values that need no lookup by id.
    engine.rootContext()->setContextProperty("eq", eq.data());
    engine.rootContext()->setContextProperty("fader", fader.data());

    QObject* object = create("QtObject {\n"
                             "  readonly property int rows: eq.equalizerFilters.length\n"
                             "  readonly property real firstGain: eq.equalizerFilters[0].gain\n"
                             "  readonly property var ticks: fader.gainTicks\n"
                             "  readonly property bool numbers:\n"
                             "      Array.isArray(fader.gainTicks) && fader.gainTicks.every(function(t) { return typeof t === 'number' })\n"
                             "  function assignGain() {\n"
                             "    try { fader.gain = 5; return 'assigned' } catch (e) { return 'refused' }\n"
                             "  }\n"
                             "}\n");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->property("rows").toInt(), 1);
    EXPECT_EQ(object->property("firstGain").toDouble(), -4.5);
    EXPECT_TRUE(object->property("numbers").toBool());
    EXPECT_EQ(object->property("ticks").toList(), (QVariantList{-12.0, -80.0}));

    // The filter changes but the list does not, so firstGain must follow the signal of the element
    // itself.
    filter->setGainFromServer(2.0, false);
    fader->setGainTicks({-6.0});
    EXPECT_EQ(object->property("firstGain").toDouble(), 2.0);
    EXPECT_EQ(object->property("ticks").toList(), QVariantList{-6.0});

    QVariant result;
    // A QML function without declared types returns a QVariant, so the return argument must have
    // that type. The script catches the error of the refused assignment itself, which keeps it out
    // of warnings.
    ASSERT_TRUE(QMetaObject::invokeMethod(object, "assignGain", Q_RETURN_ARG(QVariant, result)));
    EXPECT_EQ(result.toString(), "refused");
    EXPECT_EQ(fader->gain(), RelativeFader::InitialGain);
    // The entities are locals of this test while root is a fixture member, so without this line
    // they would be destroyed first.
    root.reset(); // the document goes before the entities it reads
    EXPECT_TRUE(warnings.isEmpty()) << warnings.first().toString().toStdString();
}
