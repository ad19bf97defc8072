// The workspace base item under synthesised mouse and wheel events in a real window.
#include <quibelclient-control/QmlTestHost.h>
#include <quibelclient-control/WorkspaceBase.h>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

using namespace quibel::client;
using quibel::client::testing::QmlTestHost;

namespace {

// A workspace over a mouse area that counts what passes through it.
const QByteArray kScene = R"(
    Item {
        width: 400; height: 300
        property alias below: below
        property alias workspace: workspace
        MouseArea {
            id: below
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            property int presses: 0
            property int wheels: 0
            onPressed: presses++
            onWheel: wheels++
        }
        QbWorkspaceBase {
            id: workspace
            anchors.fill: parent
            containerItem: Rectangle { width: 1000; height: 800; color: "red" }
        }
    })";

// One engine and window for the suite, a fresh scene for each test.
class WorkspaceBaseTest : public ::testing::Test {
protected:
    // Runs before the first fixture object is built. That order is required, because the member
    // host binds to *s_host during construction.
    static void SetUpTestSuite() { s_host = new QmlTestHost; }
    // Runs after the last TearDown() has released its scene, so no QML object outlives the engine.
    static void TearDownTestSuite()
    {
        delete s_host;
        s_host = nullptr;
    }
    // Warnings are cleared before loading, so those found in TearDown() belong to this test. A
    // failed ASSERT in load() leaves only load(), but googletest then skips the test body, so the
    // pointers are not used unset.
    void SetUp() override
    {
        host.clearWarnings();
        load(kScene);
    }
    void TearDown() override
    {
        EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
        root.reset();
    }

    // Creates and shows the scene, then finds its two parts through the root's alias properties.
    // Both pointers are borrowed from root and end with it.
    void load(const QByteArray& qml)
    {
        root = host.create(qml);
        ASSERT_TRUE(root);
        host.show(*qobject_cast<QQuickItem*>(root.get()), {400, 300});
        workspace = root->property("workspace").value<WorkspaceBase*>();
        below = root->property("below").value<QObject*>();
        ASSERT_TRUE(workspace && below);
    }
    // Asks the workspace on each call, so it follows a container that was replaced and gives null
    // once there is none.
    QQuickItem* container() const { return workspace->containerItem(); }
    int presses() const { return below->property("presses").toInt(); }
    int wheels() const { return below->property("wheels").toInt(); }

    // Follows Qt's convention: button is the one that changed, buttons are those held after the
    // event. A right drag's move thus carries NoButton and RightButton, and a release carries an
    // empty set. The scene fills the window, so window and workspace positions agree. sendEvent()
    // delivers at once, so results can be checked on the next line.
    void mouse(QEvent::Type type, Qt::MouseButton button, QPointF pos)
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, pos, pos, host.window().mapToGlobal(pos.toPoint()), type == QEvent::MouseMove ? Qt::NoButton : button,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&host.window(), &event);
    }
    // One classic wheel notch: towards the user is negative.
    void wheel(QPointF pos, int delta)
    {
        // The pixel delta stays empty and the vertical angle delta carries the step, as with a
        // plain mouse wheel; 120 units make one notch.
        QWheelEvent event(pos, host.window().mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&host.window(), &event);
    }

    static QmlTestHost* s_host;
    QmlTestHost& host = *s_host;
    std::unique_ptr<QObject> root;
    WorkspaceBase* workspace = nullptr;
    QObject* below = nullptr;
};

QmlTestHost* WorkspaceBaseTest::s_host = nullptr;

TEST_F(WorkspaceBaseTest, ClipsAndTakesTheRightButtonOnly)
{
    EXPECT_TRUE(workspace->clip());
    // Left presses have to stay free for the items below the workspace.
    EXPECT_EQ(workspace->acceptedMouseButtons(), Qt::RightButton);
    EXPECT_EQ(workspace->zoomLevel(), 1.0);
    // Two separate relations: parentItem() places the container in the scene, parent() makes the
    // workspace its owner.
    EXPECT_EQ(container()->parentItem(), workspace);
    EXPECT_EQ(container()->parent(), workspace);
}

TEST_F(WorkspaceBaseTest, RightDragMovesTheContainerAndReportsOnRelease)
{
    container()->setPosition({-50, -40});
    QSignalSpy moved(workspace, &WorkspaceBase::positionChanged);
    mouse(QEvent::MouseButtonPress, Qt::RightButton, {100, 100});
    mouse(QEvent::MouseMove, Qt::RightButton, {110, 95});
    mouse(QEvent::MouseMove, Qt::RightButton, {130, 90});
    // The container has moved by now, but the signal waits for the release.
    EXPECT_EQ(moved.count(), 0);
    // From (100, 100) to (130, 90) is (30, -10), added to the start at (-50, -40).
    EXPECT_EQ(container()->position(), QPointF(-20, -50));
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, {130, 90});
    ASSERT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toDouble(), -20.0);
    EXPECT_EQ(moved.at(0).at(1).toDouble(), -50.0);
    // The mouse area below accepts the right button too, so zero presses means that the workspace
    // kept the event.
    EXPECT_EQ(presses(), 0);
    // Moves after the release are not a drag.
    mouse(QEvent::MouseMove, Qt::NoButton, {200, 200});
    EXPECT_EQ(container()->position(), QPointF(-20, -50));
}

TEST_F(WorkspaceBaseTest, LeftPressIsNotTaken)
{
    QSignalSpy moved(workspace, &WorkspaceBase::positionChanged);
    mouse(QEvent::MouseButtonPress, Qt::LeftButton, {100, 100});
    mouse(QEvent::MouseMove, Qt::LeftButton, {150, 150});
    mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {150, 150});
    EXPECT_EQ(presses(), 1);
    EXPECT_EQ(container()->position(), QPointF(0, 0));
    EXPECT_EQ(moved.count(), 0);
}

TEST_F(WorkspaceBaseTest, WheelZoomsAboutTheCursorAndPassesOn)
{
    container()->setPosition({-50, -30});
    const QPointF cursor(120, 90);
    // The content point under the cursor before zooming: (120 + 50, 90 + 30) = (170, 120) at scale
    // 1. At 0.9 it covers (153, 108), so the container has to move to about (-33, -18) to keep it
    // there.
    const QPointF content = container()->mapFromItem(workspace, cursor);
    QSignalSpy zoomed(workspace, &WorkspaceBase::zoomLevelChanged);
    QSignalSpy moved(workspace, &WorkspaceBase::positionChanged);
    wheel(cursor, -120);
    ASSERT_EQ(zoomed.count(), 1);
    EXPECT_EQ(zoomed.at(0).at(0).toDouble(), 0.9);
    EXPECT_EQ(workspace->zoomLevel(), 0.9);
    EXPECT_EQ(container()->scale(), 0.9);
    // With this origin, scaling leaves the container's own position fixed, so one shift is enough
    // to bring the content back under the cursor.
    EXPECT_EQ(container()->transformOrigin(), QQuickItem::TopLeft);
    const QPointF back = container()->mapToItem(workspace, content);
    // A pixel of tolerance leaves room for rounding the container's position.
    EXPECT_NEAR(back.x(), cursor.x(), 1.0);
    EXPECT_NEAR(back.y(), cursor.y(), 1.0);
    // The workspace zooms and still lets the wheel event through to the item below.
    EXPECT_EQ(wheels(), 1);
    // Zooming moves the container but is no drag.
    EXPECT_EQ(moved.count(), 0);
}

TEST_F(WorkspaceBaseTest, WheelAwayAtTheTopStillEmitsAndMovesNothing)
{
    container()->setPosition({-50, -30});
    QSignalSpy zoomed(workspace, &WorkspaceBase::zoomLevelChanged);
    wheel({120, 90}, 120);
    // The level is already at its upper limit of 1.0, yet the signal is sent with the unchanged
    // value.
    ASSERT_EQ(zoomed.count(), 1);
    EXPECT_EQ(zoomed.at(0).at(0).toDouble(), 1.0);
    EXPECT_EQ(container()->position(), QPointF(-50, -30));
    EXPECT_EQ(wheels(), 1);
}

// Levels by repeated subtraction in double precision, clamped at 0.1; a zero delta zooms out.
TEST_F(WorkspaceBaseTest, TenStepsTowardsTheUserEndAtTheMinimum)
{
    QSignalSpy zoomed(workspace, &WorkspaceBase::zoomLevelChanged);
    double expected = 1.0;
    for (int i = 0; i < 10; ++i) {
        // The fourth step sends a delta of 0, which must lower the level just as -120 does.
        wheel({200, 150}, i == 3 ? 0 : -120);
        // Repeats the same subtraction and clamp, so rounding errors build up alike and the levels
        // can be compared exactly.
        expected = std::max(0.1, expected - 0.1);
        EXPECT_EQ(workspace->zoomLevel(), expected) << "step " << i + 1;
    }
    // Index 6 is the seventh step. The digits pin repeated subtraction: a level computed in
    // another way, such as 1 - 7 * 0.1, could end on a different last digit.
    EXPECT_EQ(zoomed.at(6).at(0).toDouble(), 0.30000000000000016);
    // After nine steps the level is still a hair above 0.1, so the clamp takes effect on the
    // tenth.
    EXPECT_GT(zoomed.at(8).at(0).toDouble(), 0.1);
    EXPECT_EQ(workspace->zoomLevel(), 0.1);
    wheel({200, 150}, -120);
    EXPECT_EQ(workspace->zoomLevel(), 0.1);
    // Ten steps plus the one at the minimum, which signals although the level stays the same.
    EXPECT_EQ(zoomed.count(), 11);
    wheel({200, 150}, 120);
    EXPECT_NEAR(workspace->zoomLevel(), 0.2, 1e-12);
    // The twelve wheel events all went on to the mouse area, those at the limit included.
    EXPECT_EQ(wheels(), 12);
}

TEST_F(WorkspaceBaseTest, EveryContainerWriteReparentsAndEmits)
{
    QSignalSpy changed(workspace, &WorkspaceBase::containerItemChanged);
    QQuickItem* first = container();
    // Writing the current item again is not skipped; it signals like a real change.
    workspace->setContainerItem(first);
    EXPECT_EQ(changed.count(), 1);
    // Created without a parent; the workspace becomes its owner on the write below, so the test
    // does not delete it.
    auto* second = new QQuickItem;
    workspace->setContainerItem(second);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(second->parentItem(), workspace);
    EXPECT_EQ(second->parent(), workspace);
    // Replacing a container neither deletes nor detaches the old one; it stays a child of the
    // workspace.
    EXPECT_EQ(first->parentItem(), workspace);
    workspace->setContainerItem(nullptr);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(workspace->containerItem(), nullptr);
}

TEST_F(WorkspaceBaseTest, WithoutAContainerNothingIsTaken)
{
    // With nothing to move or zoom, the right press and the wheel must reach the mouse area below,
    // and neither signal may be sent.
    workspace->setContainerItem(nullptr);
    QSignalSpy zoomed(workspace, &WorkspaceBase::zoomLevelChanged);
    QSignalSpy moved(workspace, &WorkspaceBase::positionChanged);
    mouse(QEvent::MouseButtonPress, Qt::RightButton, {100, 100});
    mouse(QEvent::MouseMove, Qt::RightButton, {120, 120});
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, {120, 120});
    wheel({100, 100}, -120);
    EXPECT_EQ(presses(), 1);
    EXPECT_EQ(wheels(), 1);
    EXPECT_EQ(zoomed.count(), 0);
    EXPECT_EQ(moved.count(), 0);
    EXPECT_EQ(workspace->zoomLevel(), 1.0);
}

// A container that is lost during a drag ends it without a fault.
TEST_F(WorkspaceBaseTest, ContainerDestroyedDuringADrag)
{
    mouse(QEvent::MouseButtonPress, Qt::RightButton, {100, 100});
    // Deleted from outside between press and move. The workspace has to notice this by itself and
    // return null instead of a dangling pointer.
    delete container();
    EXPECT_EQ(workspace->containerItem(), nullptr);
    mouse(QEvent::MouseMove, Qt::RightButton, {120, 120});
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, {120, 120});
    // The wheel takes the same path as without a container, so the level stays at 1.0.
    wheel({100, 100}, -120);
    EXPECT_EQ(workspace->zoomLevel(), 1.0);
}

TEST_F(WorkspaceBaseTest, ZeroSizeContainerKeepsFinitePositions)
{
    // The workspace is shared by the three sizes, so the level goes on falling from pass to pass:
    // 0.9, 0.8, 0.7. Size and position are set afresh.
    for (QSizeF size : {QSizeF(0, 800), QSizeF(1000, 0), QSizeF(0, 0)}) {
        SCOPED_TRACE(size.width());
        container()->setSize(size);
        container()->setPosition({10, 20});
        wheel({100, 100}, -120);
        // Zooming about the cursor must not divide by a zero width or height in a way that yields
        // NaN or infinity; the container has to stay exactly where it was.
        EXPECT_TRUE(std::isfinite(container()->x()) && std::isfinite(container()->y()));
        EXPECT_EQ(container()->position(), QPointF(10, 20));
        mouse(QEvent::MouseButtonPress, Qt::RightButton, {100, 100});
        mouse(QEvent::MouseMove, Qt::RightButton, {105, 103});
        mouse(QEvent::MouseButtonRelease, Qt::RightButton, {105, 103});
        // Drag distances are workspace pixels, not scaled by the zoom: at 0.9 and below, a move of
        // (5, 3) still takes (10, 20) to (15, 23).
        EXPECT_EQ(container()->position(), QPointF(15, 23));
    }
}

// A drag pressed exactly at the origin neither moves nor ends until a press elsewhere.
TEST_F(WorkspaceBaseTest, DragFromTheOriginDoesNotMove)
{
    QSignalSpy moved(workspace, &WorkspaceBase::positionChanged);
    mouse(QEvent::MouseButtonPress, Qt::RightButton, {0, 0});
    mouse(QEvent::MouseMove, Qt::RightButton, {30, 30});
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, {30, 30});
    EXPECT_EQ(container()->position(), QPointF(0, 0));
    EXPECT_EQ(moved.count(), 0);
    // A press away from the origin starts a normal drag, unaffected by the one before: the
    // container moves by (10, 0), and the single signal comes from this release.
    mouse(QEvent::MouseButtonPress, Qt::RightButton, {50, 50});
    mouse(QEvent::MouseMove, Qt::RightButton, {60, 50});
    mouse(QEvent::MouseButtonRelease, Qt::RightButton, {60, 50});
    EXPECT_EQ(container()->position(), QPointF(10, 0));
    EXPECT_EQ(moved.count(), 1);
}

} // namespace
