// The native screen and button items.
#include <quibelclient-control/QbButton.h>
#include <quibelclient-control/QbScreen.h>
#include <quibelclient-control/QmlTestHost.h>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using namespace quibel::client;
using quibel::client::testing::QmlTestHost;

namespace {

// Exercises the C++ button and screen classes, first as bare objects without an engine and then
// inside a QML scene. The button must report a text change just when the text differs. The screen
// must let mouse presses through and, as a focus scope, give focus back to the child that had it
// last.
TEST(QbButtonItem, SameTextTwiceEmitsOnce)
{
    QbButton button;
    EXPECT_TRUE(button.text().isEmpty());
    EXPECT_TRUE(button.acceptHoverEvents());
    QSignalSpy spy(&button, &QbButton::textChanged);
    button.setText("Play");
    button.setText("Play");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(button.text(), "Play");
    // Going back to the empty text is a real change, so it is the second signal.
    button.setText("");
    EXPECT_EQ(spy.count(), 2);
}

TEST(QbScreenItem, IsAFocusScopeWithoutMouseButtons)
{
    QbScreen screen;
    EXPECT_TRUE(screen.flags() & QQuickItem::ItemIsFocusScope);
    EXPECT_EQ(screen.acceptedMouseButtons(), Qt::NoButton);
}

// Presses on bare parts reach what lies below; focus returns to the child that had it.
TEST(QbScreenItem, LetsPressesThroughAndRestoresFocus)
{
    QmlTestHost host;
    // The MouseArea is declared before the screen and so lies under it.
    auto root = host.create(R"(
        Item {
            width: 300; height: 200
            property alias below: below
            property alias screen: screen
            property alias second: second
            property alias other: other
            MouseArea { id: below; anchors.fill: parent; property int presses: 0; onPressed: presses++ }
            QbScreenTemplate {
                id: screen
                anchors.fill: parent
                Item { width: 10; height: 10; focus: true }
                Item { id: second; width: 10; height: 10; y: 20 }
            }
            Item { id: other; y: 100; width: 10; height: 10 }
        })");
    ASSERT_TRUE(root);
    auto* item = qobject_cast<QQuickItem*>(root.get());
    host.show(*item, {300, 200});
    auto* below = root->property("below").value<QObject*>();
    // The point (150, 150) misses the three small items, so just the screen lies above the
    // MouseArea there.
    QTest::mouseClick(&host.window(), Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_EQ(below->property("presses").toInt(), 1);

    auto* screen = root->property("screen").value<QQuickItem*>();
    auto* second = root->property("second").value<QQuickItem*>();
    auto* other = root->property("other").value<QQuickItem*>();
    // The first child declares focus: true, but second takes it over. After focus has gone to
    // other, activating the screen must bring back second, not the first child.
    second->forceActiveFocus();
    other->forceActiveFocus();
    EXPECT_FALSE(second->hasActiveFocus());
    screen->forceActiveFocus();
    EXPECT_TRUE(second->hasActiveFocus());
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
}

} // namespace
