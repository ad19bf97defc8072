import QtQuick 2.9
import QtTest 1.2
import QuibelClient.Control 1.0

TestCase {
    name: "Theme"

    Component {
        id: accentTheme
        QbTheme { accentColor1: "#ff0000" }
    }
    Component {
        id: doubleTheme
        QbTheme { function dp(x) { return 2 * x; } }
    }
    Component {
        id: selectorComponent
        QbThemeSelector {}
    }
    Component {
        id: tab
        QbTabButton { text: "Tab"; checked: true }
    }
    Component {
        id: button
        QbButton { text: "Button" }
    }

    function cleanup() {
        // Every test leaves the runner's plain theme published.
        var selector = createTemporaryObject(selectorComponent, null);
        selector.themeComponent = Qt.createComponent("qrc:/qml/QbTheme/QbTheme.qml");
    }

    function test_convertRange_data() {
        return [
            { tag: "forward", value: 5, r1: [0, 10], r2: [0, 200], expected: 100 },
            { tag: "reversed source", value: 0, r1: [10, 0], r2: [0, 200], expected: 200 },
            { tag: "reversed target", value: 2, r1: [0, 10], r2: [200, 0], expected: 160 },
            { tag: "outside", value: -5, r1: [0, 10], r2: [0, 100], expected: -50 },
        ];
    }
    function test_convertRange(data) {
        compare(theme.convertRange(data.value, data.r1, data.r2), data.expected);
    }

    function test_zeroWidthRangeIsNotFinite() {
        verify(!isFinite(theme.convertRange(1, [3, 3], [0, 10])));
    }

    function test_members() {
        compare(theme.dp(12), 12);
        compare(theme.fontFamily, "Tamsel Sans");
        compare(theme.focusBorderWidth, 1.0);
        compare(theme.focusBorderColor, "#085cb9");
        compare(theme.accentColor1, theme.blue01);
        compare(theme.accentColor2, theme.blue02);
        verify(theme.hoverEnabled);
        compare(theme.buttonFocusLite, Qt.platform.os === "windows");
        compare(theme.gray05, "#505050");
        compare(theme.blue02, "#042e5a");
    }

    function test_accentColourRecoloursTheTabLineOnly() {
        var selector = createTemporaryObject(selectorComponent, null);
        selector.themeComponent = accentTheme;
        compare(theme.accentColor1, "#ff0000");
        compare(theme.focusBorderColor, "#085cb9");
        var t = createTemporaryObject(tab, null);
        compare(t.style.bottomLineColor, "#ff0000");
    }

    function test_secondWriteRebinds() {
        var b = createTemporaryObject(button, null);
        compare(b.implicitWidth, 144);
        var selector = createTemporaryObject(selectorComponent, null);
        selector.themeComponent = doubleTheme;
        compare(theme.dp(12), 24);
        compare(b.implicitWidth, 288);
        compare(b.implicitHeight, 64);
        compare(selector.themeComponent, doubleTheme);
    }
}
