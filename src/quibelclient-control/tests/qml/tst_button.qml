import QtQuick 2.9
import QtTest 1.2
import QuibelClient.Control 1.0

TestCase {
    id: testCase
    name: "Button"
    width: 600
    height: 200
    when: windowShown
    // TestCase hides itself by default; the controls under test need a shown window.
    visible: true

    Component {
        id: buttonComponent
        QbButton { text: "Button" }
    }
    Component {
        id: pairComponent
        Row {
            property alias first: first
            property alias second: second
            QbButton { id: first; text: "First" }
            QbButton { id: second; text: "Second" }
        }
    }
    Component {
        id: clickSpy
        SignalSpy { signalName: "clicked" }
    }
    Component {
        id: pressSpy
        SignalSpy { signalName: "pressed" }
    }

    function init() {
        mouseMove(testCase, width - 1, height - 1);
    }
    function cleanup() {
        theme.hoverEnabled = true;
        theme.buttonFocusLite = Qt.binding(function() { return Qt.platform.os === "windows"; });
    }

    function makeButton(properties) {
        var b = createTemporaryObject(buttonComponent, testCase, properties || {});
        verify(b);
        return b;
    }

    // The style in effect: disabled > hovered or down > default; selected swaps every slot to blue.
    function test_styleChoice_data() {
        return [
            { tag: "idle", enabled: true, hover: false, down: false, selected: false, expected: "defaultStyle" },
            { tag: "hovered", enabled: true, hover: true, down: false, selected: false, expected: "hoverStyle" },
            { tag: "down", enabled: true, hover: false, down: true, selected: false, expected: "hoverStyle" },
            { tag: "disabled", enabled: false, hover: false, down: false, selected: false, expected: "disabledStyle" },
            { tag: "disabled and down", enabled: false, hover: false, down: true, selected: false, expected: "disabledStyle" },
            { tag: "selected", enabled: true, hover: false, down: false, selected: true, expected: "blueStyle" },
            { tag: "selected hovered", enabled: true, hover: true, down: false, selected: true, expected: "blueStyle" },
            { tag: "selected down", enabled: true, hover: false, down: true, selected: true, expected: "blueStyle" },
            { tag: "selected disabled", enabled: false, hover: false, down: false, selected: true, expected: "blueStyle" },
        ];
    }
    function test_styleChoice(data) {
        var b = makeButton({ enabled: data.enabled, selected: data.selected });
        if (data.hover)
            mouseMove(b, b.width / 2, b.height / 2);
        if (data.down)
            b.down = true;
        compare(b.hovered, data.hover && data.enabled);
        compare(b.style, QbButtonDefaultStyles[data.expected]);
        compare(b.background.children[0].visible, data.selected);
    }

    function test_hoverOffOnlyPressingShowsTheHoverSlot() {
        theme.hoverEnabled = false;
        var b = makeButton();
        mouseMove(b, b.width / 2, b.height / 2);
        verify(!b.hovered);
        compare(b.style, QbButtonDefaultStyles.defaultStyle);
        mousePress(b, b.width / 2, b.height / 2);
        compare(b.style, QbButtonDefaultStyles.hoverStyle);
        mouseRelease(b, b.width / 2, b.height / 2);
        compare(b.style, QbButtonDefaultStyles.defaultStyle);
    }

    function test_keys_data() {
        return [
            { tag: "Return", key: Qt.Key_Return, enabled: true, clicks: 1, presses: 0 },
            { tag: "Enter", key: Qt.Key_Enter, enabled: true, clicks: 1, presses: 0 },
            { tag: "Space", key: Qt.Key_Space, enabled: true, clicks: 1, presses: 1 },
            { tag: "Return, disabled", key: Qt.Key_Return, enabled: false, clicks: 0, presses: 0 },
        ];
    }
    function test_keys(data) {
        var b = makeButton();
        var clicks = createTemporaryObject(clickSpy, testCase, { target: b });
        var presses = createTemporaryObject(pressSpy, testCase, { target: b });
        b.forceActiveFocus();
        b.enabled = data.enabled;
        keyClick(data.key);
        compare(clicks.count, data.clicks);
        compare(presses.count, data.presses);
    }

    // Lite focus: the frame after Tab only; otherwise also after a click.
    function test_focusFrame_data() {
        return [
            { tag: "lite, click", lite: true, byTab: false, frame: false },
            { tag: "lite, Tab", lite: true, byTab: true, frame: true },
            { tag: "full, click", lite: false, byTab: false, frame: true },
            { tag: "full, Tab", lite: false, byTab: true, frame: true },
        ];
    }
    function test_focusFrame(data) {
        theme.buttonFocusLite = data.lite;
        var pair = createTemporaryObject(pairComponent, testCase);
        var b = pair.second;
        compare(b.background.border.color, QbButtonDefaultStyles.defaultStyle.borderColor);
        if (data.byTab) {
            pair.first.forceActiveFocus();
            keyClick(Qt.Key_Tab);
        } else {
            mouseClick(b, b.width / 2, b.height / 2);
        }
        verify(b.activeFocus);
        compare(b.background.border.color, data.frame ? theme.focusBorderColor : QbButtonDefaultStyles.defaultStyle.borderColor);
        compare(b.background.border.width, data.frame ? theme.focusBorderWidth : QbButtonDefaultStyles.defaultStyle.borderWidth);
    }

    function test_implicitSize() {
        var b = makeButton();
        compare(b.implicitWidth, 144);
        compare(b.implicitHeight, 32);
        var wide = makeButton({ text: "A rather long label" });
        wide.style = Qt.createQmlObject('import QuibelClient.Control 1.0; QbButtonStyle { readonly property int defaultWidth: 0; readonly property int defaultHeight: 0 }', wide);
        compare(wide.implicitWidth, wide.contentItem.implicitWidth);
        compare(wide.implicitHeight, wide.contentItem.implicitHeight);
        verify(wide.implicitWidth > 0 && wide.implicitWidth !== 144);
    }

    function test_labelIsText() {
        var b = makeButton();
        b.label = "Via label";
        compare(b.text, "Via label");
        b.text = "Via text";
        compare(b.label, "Via text");
        compare(b.contentItem.text, "Via text");
        compare(b.horizontalAlignment, Text.AlignHCenter);
        b.horizontalAlignment = Text.AlignLeft;
        compare(b.contentItem.horizontalAlignment, Text.AlignLeft);
    }

    function test_ownSlotLeavesTheSwapButKeepsTheLine() {
        var b = makeButton({ selected: true });
        b.styleDefault = QbButtonDefaultStyles.redStyle;
        compare(b.style, QbButtonDefaultStyles.redStyle);
        verify(b.background.children[0].visible);
        compare(b.background.children[0].color, theme.red01);
    }

    function test_variants() {
        var s = QbButtonDefaultStyles;
        compare(s.defaultStyle.backgroundColor, theme.gray05);
        compare(s.hoverStyle.backgroundColor, theme.accentColor2);
        compare(s.disabledStyle.backgroundColor, theme.gray06);
        compare(s.disabledStyle.foregroundColor, theme.gray05);
        compare(s.redStyle.bottomLineColor, theme.red01);
        verify(s.redStyle.bottomLineVisible);
        compare(s.blueStyle.backgroundColor, theme.blue02);
        compare(s.blueStyle.bottomLineColor, theme.blue01);
        compare(s.greenHoverStyle.backgroundColor, theme.green02);
        // Untouched values come from the base style.
        compare(s.blueHoverStyle.borderColor, theme.gray09);
        compare(s.greenStyle.defaultWidth, 144);
    }
}
