// What the controls draw, read back from a real window (xcb, default scene graph).
#include <quibelclient-control/QmlTestHost.h>

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include <functional>

using quibel::client::testing::QmlTestHost;

namespace {

// The scale member repeats, as a number for C++, the factor that dp() applies in the qml text, so
// the two must change together: expected sizes and probe points are multiplied by it.
struct Theme {
    const char* name;
    const char* qml;
    int scale;
};
const Theme kThemes[] = {
    {"identity", "QbTheme {}", 1},
    {"doubled dp", "QbTheme { function dp(x) { return 2 * x; } }", 2},
};

// Multiplied by the theme's scale before reading, so {20, 29} reads pixel (40, 58) under the
// doubled theme. The pixel comes from the window image, which takes the item to sit at the
// window's origin.
struct Probe {
    int x, y; // design units
    const char* colour;
};

// Applied once the window is shown and before the image is grabbed, since hover and focus need an
// item in a live window.
enum class Action { None, Hover, Focus };

struct Case {
    const char* name;
    const char* qml;
    Action action;
    std::vector<Probe> probes;
};

// With a height of 32, {0, 16} lies on the left edge at half height, {4, 4} in the fill and {20,
// 29} or {20, 30} near the bottom edge. Hovered and selected buttons share the fill #042E5A, so it
// takes the bottom probe to tell a selected one. Focus changes the edge and leaves the fill at
// #505050.
const std::vector<Case> kCases = {
    {"idle button", "QbButton { text: \"OK\" }", Action::None, {{4, 4, "#505050"}, {0, 16, "#191919"}}},
    {"hovered button", "QbButton { text: \"OK\" }", Action::Hover, {{4, 4, "#042E5A"}}},
    {"disabled button", "QbButton { text: \"OK\"; enabled: false }", Action::None, {{4, 4, "#3c3c3c"}}},
    {"selected button", "QbButton { text: \"OK\"; selected: true }", Action::None, {{4, 4, "#042E5A"}, {20, 29, "#085cb9"}}},
    {"focused button", "QbButton { text: \"OK\" }", Action::Focus, {{0, 16, "#085cb9"}, {4, 4, "#505050"}}},
    {"checked tab", "QbTabButton { text: \"Tab\"; checked: true }", Action::None, {{4, 4, "#000000"}, {20, 30, "#085cb9"}}},
    {"unchecked tab", "QbTabButton { text: \"Tab\" }", Action::None, {{20, 30, "#000000"}}},
};

// Allows two steps per channel and ignores alpha: #525050 passes for #505050, #535050 does not.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 && std::abs(a.blue() - b.blue()) <= 2;
}

std::string hex(QColor c)
{
    return c.name().toStdString();
}

class Render : public ::testing::TestWithParam<Theme> {};

TEST_P(Render, ControlsShowTheirLook)
{
    const Theme& theme = GetParam();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new host per case keeps hover, focus and warnings from leaking into the next. It is
        // declared before the object so that the object is destroyed first, while its engine still
        // exists.
        QmlTestHost host(theme.qml);
        auto object = host.create(c.qml);
        auto* item = qobject_cast<QQuickItem*>(object.get());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->width(), 144 * theme.scale);
        EXPECT_EQ(item->height(), 32 * theme.scale);
        // The window has to hold the largest item, 288 by 64 at scale 2, or probes would fall
        // outside the image.
        QQuickWindow& window = host.show(*item, {400, 200});
        if (c.action == Action::Hover)
            QTest::mouseMove(&window, QPoint(int(item->width() / 2), int(item->height() / 2)));
        if (c.action == Action::Focus)
            item->forceActiveFocus();
        const QImage image = host.grab();
        ASSERT_FALSE(image.isNull());
        for (const Probe& p : c.probes) {
            const QColor actual = image.pixelColor(p.x * theme.scale, p.y * theme.scale);
            EXPECT_TRUE(near(actual, QColor(p.colour))) << "at " << p.x << "," << p.y << ": " << hex(actual) << " instead of " << p.colour;
        }
        // Checked last, so that warnings raised while creating, showing or drawing the control
        // count too.
        EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
    }
}

TEST_P(Render, IconShowsItsGlyph)
{
    const Theme& theme = GetParam();
    QmlTestHost host(theme.qml);
    auto object = host.create("QbIcon { key: \"arrow_down\"; colorKey: \"blue01\"; sizeClass: \"L\" }");
    auto* item = qobject_cast<QQuickItem*>(object.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->width(), 48 * theme.scale);
    host.show(*item, {200, 200});
    const QImage image = host.grab();
    // Counts the pixels in the icon's colour. Area grows with the square of the scale: the count
    // must lie between 40 and 1152 at scale 1, and between 160 and 4608 at scale 2.
    int glyph = 0;
    for (int y = 0; y < 48 * theme.scale; ++y)
        for (int x = 0; x < 48 * theme.scale; ++x)
            glyph += near(image.pixelColor(x, y), QColor("#085cb9"));
    // A chevron: a solid part of the square, not all of it.
    EXPECT_GT(glyph, 40 * theme.scale * theme.scale);
    EXPECT_LT(glyph, 48 * 48 * theme.scale * theme.scale / 2);
    // Compared exactly, without near(): the glyph must leave the corner untouched.
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
}

TEST_P(Render, LabelTextStartsAfterItsPadding)
{
    const Theme& theme = GetParam();
    QmlTestHost host(theme.qml);
    auto object = host.create("QbLabel { text: \"Label\" }");
    auto* item = qobject_cast<QQuickItem*>(object.get());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->width(), 144 * theme.scale);
    EXPECT_EQ(item->height(), 32 * theme.scale);
    host.show(*item, {400, 200});
    const QImage image = host.grab();
    // The value -1 means nothing found; a label that draws nothing keeps it and fails the bound on
    // left below.
    int left = -1, top = -1, bottom = -1;
    // Scans column by column. The break leaves the column at its first lit pixel, and the left < 0
    // condition then ends the outer loop.
    for (int x = 0; x < item->width() && left < 0; ++x)
        for (int y = 0; y < item->height(); ++y)
            if (image.pixelColor(x, y) != QColor(Qt::black)) {
                left = x;
                break;
            }
    // Scans row by row: top is set once, while bottom is overwritten on each hit and so ends on
    // the last lit row.
    for (int y = 0; y < item->height(); ++y)
        for (int x = 0; x < item->width(); ++x)
            if (image.pixelColor(x, y) != QColor(Qt::black)) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    // The text may start up to 3 design units after the padding of 8, which leaves room for the
    // first glyph's own margin: 8 to 11 at scale 1, 16 to 22 at scale 2.
    EXPECT_GE(left, 8 * theme.scale);
    EXPECT_LE(left, 11 * theme.scale);
    // Centred vertically, within a pixel or two of glyph metrics.
    EXPECT_NEAR((top + bottom) / 2.0, item->height() / 2.0, 3.0 * theme.scale);
    EXPECT_TRUE(host.warnings().isEmpty()) << host.warnings().join('\n').toStdString();
}

// Test names must be unique and free of spaces, so the theme's name member cannot serve here. Any
// scale other than 1 maps to DoubledDp; a third theme needs its own branch.
INSTANTIATE_TEST_SUITE_P(Themes, Render, ::testing::ValuesIn(kThemes),
                         [](const auto& info) { return std::string(info.param.scale == 1 ? "Identity" : "DoubledDp"); });

} // namespace
