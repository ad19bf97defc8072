/*
 * Checks the toolbar, its items and the flyout window from C++ through the property system, and
 * from QML through types registered under a test-only module. The property test runs one
 * table-driven helper over each class, the list test follows itemsChanged through appends, a
 * destruction and clears, and the QML test reads a declared toolbar back in C++.
 */
#include <quibelclient-flyout/FlyoutToolbar.h>
#include <quibelclient-flyout/FlyoutWindow.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QUrl>

#include <memory>

using namespace quibel::client;

namespace {

struct PropertyCase {
    const char* name;
    // Must differ from the member's initial value, or the first write is silent and the count of 1
    // fails: visible therefore starts with false.
    QVariant first;
    QVariant second;
};

// Every member: a write of a new value notifies once, a write of the same value not at all.
template <class T>
void checkProperties(const std::vector<PropertyCase>& cases)
{
    for (const PropertyCase& c : cases) {
        SCOPED_TRACE(c.name);
        T object;
        const QMetaProperty property = object.metaObject()->property(object.metaObject()->indexOfProperty(c.name));
        // A failed ASSERT leaves this helper only: the class's remaining cases are skipped, and
        // the test goes on with the next class.
        ASSERT_TRUE(property.isValid());
        ASSERT_TRUE(property.hasNotifySignal());
        // The spy takes its signal from the property's own declaration, so a property tied to the
        // wrong signal fails the counts below.
        QSignalSpy spy(&object, property.notifySignal());
        ASSERT_TRUE(object.setProperty(c.name, c.first));
        EXPECT_EQ(object.property(c.name), c.first);
        ASSERT_TRUE(object.setProperty(c.name, c.first));
        EXPECT_EQ(spy.count(), 1);
        ASSERT_TRUE(object.setProperty(c.name, c.second));
        EXPECT_EQ(object.property(c.name), c.second);
        EXPECT_EQ(spy.count(), 2);
    }
}

// Compiles the body from memory and creates its root object, owned by the caller. On a compile
// error create() gives null; the failure is recorded here with the engine's text, and the caller
// must still test the pointer before using it.
std::unique_ptr<QObject> create(QQmlEngine& engine, const QByteArray& body)
{
    QQmlComponent component(&engine);
    component.setData("import QtQml 2.15\nimport FlyoutStateTest 1.0\n" + body, QUrl());
    std::unique_ptr<QObject> object(component.create());
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return object;
}

struct Qml : ::testing::Test {
    // Registration is process-wide and must precede the first import, so it runs once for the
    // suite.
    static void SetUpTestSuite()
    {
        qmlRegisterType<FlyoutToolbar>("FlyoutStateTest", 1, 0, "Toolbar");
        qmlRegisterType<FlyoutToolbarItem>("FlyoutStateTest", 1, 0, "ToolbarItem");
        qmlRegisterType<FlyoutWindow>("FlyoutStateTest", 1, 0, "Window");
    }
    // A fixture member, so it outlives the objects a test body creates with it.
    QQmlEngine engine;
};

} // namespace

TEST(FlyoutState, MembersNotifyOnlyRealChanges)
{
    checkProperties<FlyoutToolbarItem>({
        {"key", QString("eq"), QString("delay")},
        {"label", QString("EQ"), QString("Delay")},
        {"iconKey", QString("pin"), QString("close")},
        {"windowHint", true, false},
    });
    checkProperties<FlyoutToolbar>({
        {"x", 10.5, -3.0},
        {"y", 7.0, 0.0},
        {"visible", false, true},
        {"tags", QStringList{"a", "b"}, 42},
    });
    checkProperties<FlyoutWindow>({
        {"windowId", QString("w1"), 7},
        {"x", 1.0, 2.0},
        {"y", 3.0, 4.0},
        {"visible", false, true},
        {"title", QString("Gain"), QString("Delay")},
        {"source", QUrl("qrc:/a.qml"), QUrl("qrc:/b.qml")},
        {"windowParams", QVariantMap{{"channel", 1}}, QString("x")},
    });
}

TEST(FlyoutState, ToolbarListKeepsOrderSkipsNullAndDropsDestroyedItems)
{
    FlyoutToolbar toolbar;
    QSignalSpy changes(&toolbar, &FlyoutToolbar::itemsChanged);
    auto first = std::make_unique<FlyoutToolbarItem>();
    FlyoutToolbarItem second;
    toolbar.appendItem(first.get());
    toolbar.appendItem(nullptr);
    toolbar.appendItem(&second);
    EXPECT_EQ(toolbar.itemList(), (QList<FlyoutToolbarItem*>{first.get(), &second}));
    // Three calls, two signals: the null is refused before it reaches the list.
    EXPECT_EQ(changes.count(), 2);

    first.reset();
    EXPECT_EQ(toolbar.itemList(), QList<FlyoutToolbarItem*>{&second});
    // The item's destroyed signal alone removed the entry: 2 + 1.
    EXPECT_EQ(changes.count(), 3);

    toolbar.clearItems();
    toolbar.clearItems();
    EXPECT_TRUE(toolbar.itemList().isEmpty());
    // Only the first clear signals; the second finds an empty list.
    EXPECT_EQ(changes.count(), 4);
}

TEST_F(Qml, DeclaredStateReadsBackThroughQml)
{
    auto root = create(engine, "Toolbar {\n"
                               "  id: t\n"
                               "  tags: ['rack', 3]\n"
                               "  items: [ ToolbarItem { key: 'eq'; label: 'EQ'; windowHint: true },\n"
                               "           ToolbarItem { key: 'mute'; iconKey: 'mute_on' } ]\n"
                               "  property int count: items.length\n"
                               "  property string secondKey: items[1].key\n"
                               "  function empty() { items = []; }\n"
                               "  property var win: Window { windowId: 'w1'; source: 'qrc:/Content.qml'; windowParams: { 'channel': 2 } }\n"
                               "}\n");
    ASSERT_TRUE(root);
    auto* toolbar = qobject_cast<FlyoutToolbar*>(root.get());
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(root->property("count").toInt(), 2);
    EXPECT_EQ(root->property("secondKey").toString(), "mute");
    EXPECT_TRUE(toolbar->itemList().at(0)->windowHint());
    // The second item does not set windowHint, so this reads its default.
    EXPECT_FALSE(toolbar->itemList().at(1)->windowHint());
    EXPECT_EQ(toolbar->tags().toList(), (QVariantList{"rack", 3}));

    auto* window = qobject_cast<FlyoutWindow*>(root->property("win").value<QObject*>());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowId(), QVariant("w1"));
    EXPECT_EQ(window->source(), QUrl("qrc:/Content.qml"));
    EXPECT_EQ(window->windowParams().toMap().value("channel"), 2);

    // A list emptied from QML is seen at once by its readers.
    ASSERT_TRUE(QMetaObject::invokeMethod(root.get(), "empty"));
    // The count binding has run again within the call, from 2 to 0, with no event loop turning.
    EXPECT_EQ(root->property("count").toInt(), 0);
    EXPECT_TRUE(toolbar->itemList().isEmpty());
}

int main(int argc, char** argv)
{
    // The QML engine needs an application object.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
