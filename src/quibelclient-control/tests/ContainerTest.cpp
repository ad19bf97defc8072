// The container controls in a real window: what they draw, at identity and doubled dp,
// and the declarations the engine refuses.
#include <quibelclient-control/ControlTypes.h>
#include <quibelclient-control/QbScreen.h>
#include <quibelclient-control/QmlTestHost.h>

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QQuickItem>
#include <QTest>

using quibel::client::testing::QmlTestHost;

namespace {

// Renders small QML snippets in a real window through QmlTestHost and compares single pixels of
// the grabbed picture with expected colours. The drawing tests run once per theme: snippets size
// themselves with theme.dp, while the tests multiply window, pointer and probe positions by the
// theme's scale, so one table serves both. A case goes from kCases through create, show, pointer
// moves and grab to its probes. The later tests look at refused declarations, at the destruction
// of a shown bar, and at whether the type table and the resources are complete.
struct Theme {
    const char* qml;
    int scale;
};
// The number must equal the factor that the QML dp() applies. If the two drift apart, the items
// are drawn at one size and probed at another.
const Theme kThemes[] = {
    {"QbTheme {}", 1},
    {"QbTheme { function dp(x) { return 2 * x; } }", 2},
};

// One pixel to check. The position is multiplied by the scale, so it names the top left pixel of a
// design unit: {59, 39} reads pixel (118, 78) under the doubled theme.
struct Probe {
    int x, y; // design units
    const char* colour;
};

// Filled by position from the braces in kCases, so a new field belongs at the end with a default,
// or the existing rows shift.
struct Case {
    const char* name;
    const char* qml; // sizes through theme.dp, so probes scale with the theme
    std::vector<Probe> probes;
    // Pointer position in design units, or none.
    int hoverX = -1, hoverY = -1;
    // Turns the theme's hoverEnabled off for this case, to show that a control under the pointer
    // then keeps its resting colour.
    bool hoverOff = false;
};

// A red marker at the origin of a control's content area.
#define MARKER "Rectangle { width: theme.dp(4); height: theme.dp(4); color: \"red\" }"

// Probes come in pairs on both sides of an edge. With "frame factor 2" the border takes units 0
// and 1, the 4-unit marker starts at 2 and ends at 5, and 6 shows the tile's background. Black is
// what the window shows beside an item: a screen 100 units wide still has its colour at x 99 and
// black at x 100. In the clipping case the red child reaches from -50 to 249, yet (160, 100) must
// be black because the workspace ends at 149.
const std::vector<Case> kCases = {
    {"screen", "QbScreen { width: theme.dp(100); height: theme.dp(60) }", {{0, 0, "#323232"}, {99, 59, "#323232"}, {100, 30, "#000000"}}},
    {"workspace", "QbWorkspace { width: theme.dp(100); height: theme.dp(60) }", {{0, 0, "#3c3c3c"}, {99, 59, "#3c3c3c"}}},
    {"workspace clips its content",
     "Item { width: theme.dp(200); height: theme.dp(200); QbWorkspace { x: theme.dp(50); y: theme.dp(50); width: theme.dp(100); height: theme.dp(100);"
     " Rectangle { x: theme.dp(-100); y: theme.dp(-100); width: theme.dp(300); height: theme.dp(300); color: \"red\" } } }",
     {{25, 25, "#000000"}, {50, 50, "#ff0000"}, {149, 149, "#ff0000"}, {160, 100, "#000000"}}},
    {"transparent worksheet",
     "QbWorkspace { width: theme.dp(100); height: theme.dp(60); QbWorksheet { style: QbWorksheetDefaultStyles.transparentStyle } }",
     {{10, 10, "#3c3c3c"}}},
    {"worksheet", "QbWorkspace { width: theme.dp(100); height: theme.dp(60); QbWorksheet {} }", {{10, 10, "#505050"}}},
    {"unframed tile", "QbWorkspaceItem { width: theme.dp(60); height: theme.dp(40); " MARKER " }",
     {{0, 0, "#ff0000"}, {5, 5, "#282828"}, {59, 39, "#282828"}}},
    {"framed tile", "QbWorkspaceItem { width: theme.dp(60); height: theme.dp(40); isFrameVisible: true; " MARKER " }",
     {{0, 0, "#191919"}, {59, 39, "#191919"}, {1, 1, "#ff0000"}, {5, 5, "#282828"}}},
    {"frame factor 2", "QbWorkspaceItem { width: theme.dp(60); height: theme.dp(40); isFrameVisible: true; borderSizeFactor: 2; " MARKER " }",
     {{0, 0, "#191919"}, {1, 1, "#191919"}, {58, 38, "#191919"}, {2, 2, "#ff0000"}, {5, 5, "#ff0000"}, {6, 6, "#282828"}}},
    {"frame factor 0", "QbWorkspaceItem { width: theme.dp(60); height: theme.dp(40); isFrameVisible: true; borderSizeFactor: 0; " MARKER " }",
     {{0, 0, "#ff0000"}, {59, 39, "#282828"}}},
    {"selected framed tile", "QbWorkspaceItem { width: theme.dp(60); height: theme.dp(40); isFrameVisible: true; isSelected: true }",
     {{0, 0, "#085cb9"}, {59, 20, "#085cb9"}, {1, 1, "#282828"}}},
    {"selected unframed tile", "QbWorkspaceItem { width: theme.dp(60); height: theme.dp(40); isSelected: true }",
     {{0, 0, "#282828"}, {59, 39, "#282828"}}},
    // The accent line's lowest row lies under the separator.
    {"selected header row", "QbWorkspaceItemHeaderRow { width: theme.dp(100); isSelected: true }",
     {{50, 10, "#042E5A"}, {50, 27, "#042E5A"}, {50, 28, "#085cb9"}, {50, 30, "#085cb9"}, {50, 31, "#3c3c3c"}}},
    {"locked and selected header row", "QbWorkspaceItemHeaderRow { width: theme.dp(100); isSelected: true; isLocked: true }",
     {{50, 10, "#282828"}, {50, 29, "#282828"}, {50, 31, "#3c3c3c"}}},
    {"row", "QbWorkspaceItemRow { width: theme.dp(100); height: theme.dp(20) }", {{50, 10, "#282828"}, {50, 19, "#3c3c3c"}}},
    {"state row", "QbWorkspaceItemStateRow { width: theme.dp(100) }", {{50, 23, "#191919"}, {50, 24, "#000000"}}},
    {"blue overlay button",
     "QbWorkspaceItemOverlayButton { width: theme.dp(80); height: theme.dp(32); styleDefault: QbWorkspaceItemOverlayButtonDefaultStyles.blueStyle;"
     " styleHover: QbWorkspaceItemOverlayButtonDefaultStyles.blueHoverStyle }",
     {{0, 0, "#191919"}, {0, 29, "#191919"}, {1, 29, "#085cb9"}, {78, 27, "#085cb9"}, {40, 31, "#191919"}, {40, 26, "#042E5A"}}},
    {"blue overlay button under the pointer",
     "QbWorkspaceItemOverlayButton { width: theme.dp(80); height: theme.dp(32); styleDefault: QbWorkspaceItemOverlayButtonDefaultStyles.blueStyle;"
     " styleHover: QbWorkspaceItemOverlayButtonDefaultStyles.blueHoverStyle }",
     {{1, 29, "#042E5A"}, {78, 27, "#042E5A"}}, 40, 10},
    {"blue overlay button, theme hover off",
     "QbWorkspaceItemOverlayButton { width: theme.dp(80); height: theme.dp(32); styleDefault: QbWorkspaceItemOverlayButtonDefaultStyles.blueStyle;"
     " styleHover: QbWorkspaceItemOverlayButtonDefaultStyles.blueHoverStyle }",
     {{1, 29, "#085cb9"}}, 40, 10, true},
    // A thicker border through a style: the foot line stays inside it.
    {"overlay button with a thick border",
     "QbWorkspaceItemOverlayButton { width: theme.dp(80); height: theme.dp(32); styleDefault: QbWorkspaceItemOverlayButtonStyle {"
     " readonly property real borderWidth: theme.dp(3); readonly property bool bottomLineVisible: true } }",
     {{2, 27, "#191919"}, {3, 27, "#efefef"}, {76, 27, "#efefef"}, {77, 27, "#191919"}, {40, 28, "#efefef"}, {40, 29, "#191919"}, {40, 24, "#3c3c3c"}}},
    {"selection frame over content",
     "Item { width: theme.dp(100); height: theme.dp(60); Rectangle { anchors.fill: parent; color: \"red\" }"
     " QbSelectionRect { x: theme.dp(10); y: theme.dp(10); width: theme.dp(50); height: theme.dp(30) } }",
     {{10, 10, "#646464"}, {59, 39, "#646464"}, {11, 11, "#ff0000"}, {30, 20, "#ff0000"}, {9, 9, "#ff0000"}}},
    {"pane", "QbPane { width: theme.dp(200); height: theme.dp(100); " MARKER " }",
     {{0, 0, "#191919"}, {5, 5, "#3c3c3c"}, {5, 16, "#3c3c3c"}, {5, 17, "#282828"}, {8, 24, "#282828"}, {8, 25, "#ff0000"}, {199, 99, "#191919"}}},
    {"titled pane", "QbPane { width: theme.dp(200); height: theme.dp(100); headerLabel: \"Menu\"; " MARKER " }",
     {{150, 32, "#3c3c3c"}, {150, 33, "#282828"}, {8, 41, "#ff0000"}}},
    {"pane without margins", "QbPane { width: theme.dp(200); height: theme.dp(100); style: QbPaneDefaultStyles.noMarginStyle; " MARKER " }",
     {{1, 18, "#ff0000"}, {0, 50, "#191919"}}},
    // The header covers the frame along the top.
    {"dialog", "QbDialog { width: theme.dp(200); height: theme.dp(120); " MARKER " }",
     {{0, 0, "#3c3c3c"}, {199, 31, "#3c3c3c"}, {0, 60, "#191919"}, {7, 40, "#282828"}, {8, 40, "#ff0000"}, {11, 43, "#ff0000"}, {12, 44, "#282828"}}},
    {"accordion header", "QbAccordeon { width: theme.dp(200) }", {{10, 10, "#3c3c3c"}, {10, 31, "#282828"}}},
    {"accordion header under the pointer", "QbAccordeon { width: theme.dp(200) }", {{10, 10, "#042E5A"}}, 100, 10},
    {"accordion header, theme hover off", "QbAccordeon { width: theme.dp(200) }", {{10, 10, "#3c3c3c"}}, 100, 10, true},
    {"accordion row", "QbAccordeonItem { width: theme.dp(200) }", {{10, 10, "#3c3c3c"}}},
    {"accordion row under the pointer", "QbAccordeonItem { width: theme.dp(200) }", {{10, 10, "#042E5A"}}, 100, 10},
    {"app bar button under the pointer", "QbAppBarButton { label: \"File\" }", {{1, 1, "#042E5A"}}, 8, 8},
    {"state button under the pointer", "QbAppBarStateButton { label: \"Power\" }", {{1, 1, "#085cb9"}}, 8, 8},
    {"green state button", "QbAppBarStateButton { styleDefault: QbAppBarStateButtonDefaultStyles.greenStyle }", {{1, 1, "#416E29"}, {20, 30, "#52ad22"}}},
};

// Allows each channel to be off by two, which absorbs small rounding in rendering, and ignores
// alpha. The closest greys in the table, such as #323232 and #3c3c3c, are ten apart per channel,
// so they can't be mistaken for each other.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

// Carries nothing but the Theme parameter. The tests below build their own host from it, so the
// two themes share no engine state.
class Containers : public ::testing::TestWithParam<Theme> {};

// Runs the whole table on one host, so whatever a case changes there has to be set again or
// cleared for the next one: the hover switch, the pointer position and the collected warnings.
TEST_P(Containers, DrawTheirLook)
{
    const Theme& theme = GetParam();
    QmlTestHost host(theme.qml);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Written for each case, not just for those that turn hover off, because the theme
        // outlives the case and would hand the old value on.
        host.theme()->setProperty("hoverEnabled", !c.hoverOff);
        auto object = host.create(c.qml);
        // The cast gives null both when creation failed and when the root is not an item. The
        // assertion ends the whole test, so the cases after a broken one are not run.
        auto* item = qobject_cast<QQuickItem*>(object.get());
        ASSERT_NE(item, nullptr);
        // The window of 500 by 300 units is larger than the sizes written in the table, which
        // leaves bare window around the item for the outside probes and for parking the pointer.
        QQuickWindow& window = host.show(*item, {500 * theme.scale, 300 * theme.scale});
        // Away first: a move to where the pointer already is would not enter the new item.
        QTest::mouseMove(&window, QPoint(window.width() - 1, window.height() - 1));
        // A negative hoverX leaves the pointer parked in the far corner. Otherwise {40, 10}
        // becomes window position (80, 20) under the doubled theme.
        if (c.hoverX >= 0)
            QTest::mouseMove(&window, QPoint(c.hoverX * theme.scale, c.hoverY * theme.scale));
        // Grabbed after the pointer has moved, so that hover colours are in the picture.
        const QImage image = host.grab();
        ASSERT_FALSE(image.isNull());
        for (const Probe& p : c.probes) {
            // Window coordinates are used directly as image coordinates, which needs a grab with
            // one pixel per window unit.
            const QColor actual = image.pixelColor(p.x * theme.scale, p.y * theme.scale);
            // A mismatch doesn't stop the loop, so one run reports every wrong probe of the case.
            // The message gives design units, the same numbers as in the table, not scaled pixels.
            EXPECT_TRUE(near(actual, QColor(p.colour))) << "at " << p.x << "," << p.y << ": " << actual.name().toStdString() << " instead of " << p.colour;
        }
        EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
        // Cleared after the check, or a warning from this case would be reported again under the
        // next case's name.
        host.clearWarnings();
    }
    host.theme()->setProperty("hoverEnabled", true);
}

// The bar with one selected navigation tile: the tile's size, its accent line and the bar's height.
TEST_P(Containers, AppBarWithASelectedTile)
{
    const Theme& theme = GetParam();
    const int s = theme.scale;
    QmlTestHost host(theme.qml);
    // The alias publishes the inner tile as a property of the bar, which is how the C++ side gets
    // hold of it without searching the item tree.
    auto object = host.create(R"(
        QbAppBar {
            width: theme.dp(600)
            property alias tile: tile
            QbAppBarNavButton { id: tile; label: "Rack" }
        })");
    auto* bar = qobject_cast<QQuickItem*>(object.get());
    ASSERT_NE(bar, nullptr);
    auto* tile = object->property("tile").value<QQuickItem*>();
    ASSERT_NE(tile, nullptr);
    // The sizes are compared exactly, before anything is drawn: 116 units become 232 under the
    // doubled theme.
    EXPECT_EQ(bar->height(), 116 * s);
    EXPECT_EQ(tile->width(), 160 * s);
    EXPECT_EQ(tile->height(), 68 * s);
    // Larger than the bar in both directions, so that the row just below its foot can be probed as
    // bare window.
    host.show(*bar, {700 * s, 200 * s});
    const QImage image = host.grab();
    // The tile starts 8 units in and is 160 wide, so it covers x 8 to 167 and 168 shows the bar
    // again. Its accent line takes the last four of the bar's 116 rows, 112 to 115.
    const Probe probes[] = {
        {0, 0, "#191919"},   {4, 60, "#191919"},    // bar and its margin
        {10, 50, "#042E5A"}, {10, 111, "#042E5A"},  // tile background above the line
        {10, 112, "#085cb9"}, {167, 115, "#085cb9"}, // the 4-unit line along the foot
        {168, 114, "#191919"}, {8, 115, "#085cb9"},  // the tile ends 160 units in
        {300, 115, "#191919"}, {300, 116, "#000000"}, // the bar ends 116 units down
    };
    for (const Probe& p : probes) {
        const QColor actual = image.pixelColor(p.x * s, p.y * s);
        EXPECT_TRUE(near(actual, QColor(p.colour))) << "at " << p.x << "," << p.y << ": " << actual.name().toStdString() << " instead of " << p.colour;
    }
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
}

// The lambda gives the two runs readable names. GoogleTest needs unique names made of letters,
// digits and underscores, so a third theme with a scale other than 1 would clash on "DoubledDp"
// until it gets a name of its own.
INSTANTIATE_TEST_SUITE_P(Themes, Containers, ::testing::ValuesIn(kThemes),
                         [](const auto& info) { return std::string(info.param.scale == 1 ? "Identity" : "DoubledDp"); });

// The name QbScreen stands for a QML document, and the cast succeeds only if that document's root
// derives from the C++ class. The flag and the mouse buttons are then read from the created
// object, which shows that the document leaves them as the class set them.
TEST(ContainerDeclarations, ScreenIsTheNativeScreenItem)
{
    QmlTestHost host;
    auto object = host.create("QbScreen {}");
    ASSERT_TRUE(object);
    auto* screen = qobject_cast<quibel::client::QbScreen*>(object.get());
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->flags() & QQuickItem::ItemIsFocusScope);
    EXPECT_EQ(screen->acceptedMouseButtons(), Qt::NoButton);
}

// Declarations the engine refuses when the document is loaded.
TEST(ContainerDeclarations, RefusedAtLoad)
{
    struct Refused {
        const char* qml;
        // A fragment of the engine's message. It is searched for with contains, so the position
        // and other text around it don't matter.
        const char* error;
    };
    // The first two rows put a plain QtObject where the bar takes its contents, once by default
    // and once through a named list. The third uses a style name that exists as a document but
    // isn't registered.
    const Refused cases[] = {
        {"QbAppBar { QtObject {} }", "Cannot assign"},
        {"QbAppBar { topRowContents: [ QtObject {} ] }", "Cannot assign"},
        {"Item { QbAccordeonStyle {} }", "QbAccordeonStyle is not a type"},
    };
    QmlTestHost host;
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.qml);
        QString error;
        // Creation has to return an empty pointer and put the reason into error, which is a fresh
        // string for each declaration.
        EXPECT_FALSE(host.create(c.qml, &error));
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
    }
}

// Qt takes a second item for a one-item property without a word: the workspace
// refuses two with an error and shows neither.
TEST(ContainerDeclarations, WorkspaceRefusesASecondItem)
{
    // Static, because qInstallMessageHandler takes a plain function pointer: the lambda can't
    // capture, but it may use a static local.
    static QStringList messages;
    // The list survives the test body, so a repeated run in the same process would otherwise start
    // with old messages.
    messages.clear();
    // While this handler is installed, critical messages are collected and the rest are dropped.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg)
            messages << text;
    });
    QmlTestHost host;
    auto two = host.create("QbWorkspace { Item { objectName: \"a\" } Item { objectName: \"b\" } }");
    // Created under the same handler, so the count of one message below also shows that a single
    // item raises no complaint.
    auto one = host.create("QbWorkspace { Item { objectName: \"a\" } }");
    // Put back before the first assertion, since a failing ASSERT leaves the function and the
    // handler would stay in place for later tests.
    qInstallMessageHandler(previous);
    ASSERT_TRUE(two && one);
    EXPECT_EQ(two->property("containerItem").value<QObject*>(), nullptr);
    // An ASSERT, because the next line reads messages[0].
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("QbWorkspace takes one item, 2 are declared")) << messages[0].toStdString();
    auto* item = one->property("containerItem").value<QQuickItem*>();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->objectName(), "a");
    // The accepted item must hang directly under the workspace, with no item in between.
    EXPECT_EQ(item->parentItem(), one.get());
}

// The navigation layout lets go of the user's items before it goes: nothing warns.
TEST(ContainerDeclarations, AppBarDestroysCleanly)
{
    // Declared before the bar, so the engine and the window are still alive when the bar is
    // destroyed.
    QmlTestHost host;
    auto bar = host.create("QbAppBar { width: 600; QbAppBarNavButton {} QbAppBarNavButton {} Item {} }");
    ASSERT_TRUE(bar);
    host.show(*qobject_cast<QQuickItem*>(bar.get()), {700, 200});
    // Destroys the bar while it is still shown in the window. Pending events are then processed
    // before the warnings are read, so that late complaints count too.
    bar.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
}

// The whole library is in: every registered name is built (the registration test then
// creates each of them without a warning), and the resources hold all 96 documents.
TEST(ControlLibrary, EveryNameIsBuilt)
{
    QmlTestHost host;
    // Creating a control makes the engine load the module first, so that its types and resources
    // are there to be counted.
    ASSERT_TRUE(host.create("QbText {}"));
    int built = 0;
    for (const quibel::client::ControlType& type : quibel::client::controlTypes()) {
        SCOPED_TRACE(type.name);
        EXPECT_TRUE(quibel::client::isControlTypeBuilt(type));
        // The bool adds 0 or 1. The total is compared with a fixed 99, so a table that has lost
        // rows fails even if the remaining ones are built.
        built += quibel::client::isControlTypeBuilt(type);
    }
    EXPECT_EQ(built, 99);
    int documents = 0;
    // The iterator starts before the first entry, so each next() in the loop header steps over one
    // file and the body counts it. The 96 files are three more than the 93 document names in the
    // registration test's list, because some documents have no public name.
    for (QDirIterator it(":/qml", {"*.qml"}, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++documents;
    EXPECT_EQ(documents, 96);
}

} // namespace
