/*
 * Creates proxies from QML text and checks what their properties give as entities come and go in
 * the context. The fixture publishes its context on the engine's root before a test creates its
 * component, as a proxy reads the provider once, on completion. Two further tests run without a
 * provider or without a QML context, and the last one catches Qt's warnings.
 */
#include <quibelclient-modelqmlbridge/QmlEntityProxy.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QStringList>

#include <memory>

using namespace quibel::client;

namespace {

class Thing : public Entity {
    Q_OBJECT
public:
    using Entity::Entity;
    void attached(EntityProvider*) override {}
    void detached() override {}
    void attachChildren(EntityContext*) override {}
    void detachChildren(EntityContext*) override {}
};

struct Qml : ::testing::Test {
    EntityContext context;
    // Destroyed before the context, which its root context refers to.
    QQmlEngine engine;

    static void SetUpTestSuite()
    {
        // Runs once ahead of the suite's tests, so that the import in their QML text finds the
        // type.
        qmlRegisterType<QmlEntityProxy>("QuibelClient.ModelQmlBridge", 1, 0, "QbEntityProxy");
    }
    void SetUp() override { QmlEntityProxy::registerEntityProvider(engine.rootContext(), &context); }

    // Puts the imports in front of the body. On an error in the QML it records a failure and
    // returns null, so callers check the result before use.
    std::unique_ptr<QObject> create(const QByteArray& body)
    {
        QQmlComponent component(&engine);
        component.setData("import QtQml 2.15\nimport QuibelClient.ModelQmlBridge 1.0\n" + body, QUrl());
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << component.errorString().toStdString();
        return object;
    }
};

} // namespace

TEST_F(Qml, ResolvesByAliasAndByUuidAndFollowsDetachAndReattach)
{
    const QUuid id = QUuid::createUuid();
    auto state = QSharedPointer<Thing>::create(QUuid::createUuid());
    auto thing = QSharedPointer<Thing>::create(id);
    context.attach(state, "ApplicationState");
    context.attach(thing);

    // This spelling, upper case and without braces, parses to the same uuid; the property reads
    // back in Qt's usual form.
    const QString upperNoBraces = id.toString(QUuid::WithoutBraces).toUpper();
    auto root = create("QtObject {\n"
                       "  property QtObject byAlias: QbEntityProxy { entityAlias: \"ApplicationState\" }\n"
                       "  property QtObject byId: QbEntityProxy { entityId: \"" + upperNoBraces.toUtf8() + "\" }\n"
                       "}\n");
    ASSERT_TRUE(root);
    auto* byAlias = qvariant_cast<QObject*>(root->property("byAlias"));
    auto* byId = qvariant_cast<QObject*>(root->property("byId"));
    ASSERT_TRUE(byAlias && byId);

    EXPECT_EQ(qvariant_cast<QObject*>(byAlias->property("data")), state.data());
    EXPECT_TRUE(byAlias->property("loaded").toBool());
    EXPECT_EQ(qvariant_cast<QObject*>(byId->property("data")), thing.data());
    EXPECT_EQ(byId->property("entityId").toString(), id.toString()); // braced, lower case
    EXPECT_EQ(byId->property("entityId").toString(), byId->property("entityId").toString().toLower());

    int dataChanges = 0;
    auto* proxy = qobject_cast<QmlEntityProxy*>(byId);
    ASSERT_NE(proxy, nullptr);
    // Connected after completion, so the first load is not counted.
    QObject::connect(proxy, &QmlEntityProxy::dataChanged, [&](const QObject*) { ++dataChanges; });

    context.detach(id);
    // The reload during detach() has already emptied the proxy's shared cache, so this drops the
    // last reference.
    thing.reset();
    EXPECT_EQ(dataChanges, 1);
    EXPECT_EQ(proxy->data(), nullptr);
    EXPECT_FALSE(proxy->loaded());

    auto again = QSharedPointer<Thing>::create(id);
    context.attach(again);
    EXPECT_EQ(dataChanges, 2);
    EXPECT_EQ(proxy->data(), again.data());
}

TEST_F(Qml, SameUuidInOtherSpellingEmitsNothingAndUuidWinsOverAlias)
{
    const QUuid id = QUuid::createUuid();
    auto thing = QSharedPointer<Thing>::create(id);
    auto state = QSharedPointer<Thing>::create(QUuid::createUuid());
    context.attach(thing);
    context.attach(state, "ApplicationState");

    auto root = create("QbEntityProxy { entityAlias: \"ApplicationState\" }\n");
    auto* proxy = qobject_cast<QmlEntityProxy*>(root.get());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->data(), state.data());

    int idChanges = 0;
    QObject::connect(proxy, &QmlEntityProxy::entityIdChanged, [&](const QString&) { ++idChanges; });
    // The alias is still set, but a uuid that is not null is tried instead.
    proxy->entityId(id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(idChanges, 1);
    EXPECT_EQ(proxy->data(), thing.data());
    // Both spellings parse to the stored uuid, so the setter returns before the signal.
    proxy->entityId(id.toString().toUpper());
    proxy->entityId(id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(idChanges, 1);

    // Text that is no uuid: null uuid, the proxy keeps what it showed with an alias set.
    proxy->entityId("not a uuid");
    // The null uuid reads back as zeros, and the alias, still set, is what the proxy now refers
    // to.
    EXPECT_EQ(proxy->entityId(), "{00000000-0000-0000-0000-000000000000}");
}

TEST(QmlNoProvider, CompletesWithNothingResolved)
{
    QQmlEngine engine;
    // Registered here too, because the other suite's set-up does not run for this one.
    qmlRegisterType<QmlEntityProxy>("QuibelClient.ModelQmlBridge", 1, 0, "QbEntityProxy");
    QQmlComponent component(&engine);
    component.setData("import QuibelClient.ModelQmlBridge 1.0\nQbEntityProxy { entityAlias: \"x\" }\n", QUrl());
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object);
    EXPECT_EQ(qvariant_cast<QObject*>(object->property("data")), nullptr);
    EXPECT_FALSE(object->property("loaded").toBool());
}

namespace {
// Global because Qt's message handler is a plain function that can capture nothing.
QStringList g_warnings;
void collectWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}
} // namespace

TEST(QmlNoProvider, RegisteringWithoutAContextWarnsAndReturns)
{
    EntityContext context;
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarning);
    QmlEntityProxy::registerEntityProvider(nullptr, &context);
    // Put back before the check, so later warnings reach the earlier handler again.
    qInstallMessageHandler(previous);
    EXPECT_EQ(g_warnings, QStringList{"registerEntityProvider without a QML context: ignored"});
}

int main(int argc, char** argv)
{
    // Must exist before the tests create their QML engines.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "QmlEntityProxyTest.moc"
