import QtQuick 2.9
import QtTest 1.2
import QuibelClient.Control 1.0

TestCase {
    id: testCase
    name: "TabButton"
    width: 600
    height: 200
    when: windowShown
    // TestCase hides itself by default; the controls under test need a shown window.
    visible: true

    Component {
        id: tabComponent
        QbTabButton { text: "Tab" }
    }
    Component {
        id: lineStyle
        // A user style that asks for the line in the idle slot.
        QbTabButtonStyle { readonly property bool bottomLineVisible: true }
    }
    Component {
        id: clickSpy
        SignalSpy { signalName: "clicked" }
    }

    function init() {
        mouseMove(testCase, width - 1, height - 1);
    }
    function cleanup() {
        theme.hoverEnabled = true;
    }

    function line(t) {
        return t.background.children[0];
    }

    function test_styleChoice_data() {
        return [
            { tag: "idle", checked: false, hover: false, down: false, enabled: true, expected: "defaultStyle", line: false },
            { tag: "hovered", checked: false, hover: true, down: false, enabled: true, expected: "hoverStyle", line: false },
            { tag: "down", checked: false, hover: false, down: true, enabled: true, expected: "hoverStyle", line: false },
            { tag: "checked", checked: true, hover: false, down: false, enabled: true, expected: "selectedStyle", line: true },
            { tag: "checked hovered", checked: true, hover: true, down: false, enabled: true, expected: "selectedStyle", line: true },
            { tag: "checked down", checked: true, hover: false, down: true, enabled: true, expected: "selectedStyle", line: true },
            { tag: "checked disabled", checked: true, hover: false, down: false, enabled: false, expected: "selectedStyle", line: true },
            { tag: "disabled", checked: false, hover: false, down: false, enabled: false, expected: "defaultStyle", line: false },
        ];
    }
    function test_styleChoice(data) {
        var t = createTemporaryObject(tabComponent, testCase, { checked: data.checked, enabled: data.enabled });
        if (data.hover)
            mouseMove(t, t.width / 2, t.height / 2);
        if (data.down)
            t.down = true;
        compare(t.style, QbTabButtonDefaultStyles[data.expected]);
        compare(line(t).visible, data.line);
        compare(t.contentItem.color, data.expected === "defaultStyle" ? theme.gray02 : theme.gray01);
        if (data.line)
            compare(line(t).color, theme.accentColor1);
    }

    // The line needs a checkable or checked tab, and a style that shows it.
    function test_lineVisibility_data() {
        return [
            { tag: "checkable, idle style with line", checkable: true, checked: false, line: true },
            { tag: "not checkable, unchecked", checkable: false, checked: false, line: false },
            { tag: "not checkable, checked by binding", checkable: false, checked: true, line: true },
        ];
    }
    function test_lineVisibility(data) {
        var t = createTemporaryObject(tabComponent, testCase, { checkable: data.checkable, checked: data.checked });
        var s = createTemporaryObject(lineStyle, testCase);
        t.styleDefault = s;
        compare(line(t).visible, data.line);
    }

    function test_returnClicksButDoesNotCheck() {
        var t = createTemporaryObject(tabComponent, testCase);
        var clicks = createTemporaryObject(clickSpy, testCase, { target: t });
        t.forceActiveFocus();
        keyClick(Qt.Key_Return);
        compare(clicks.count, 1);
        verify(!t.checked);
        mouseClick(t, t.width / 2, t.height / 2);
        verify(t.checked);
    }

    function test_hoverOffOnlyPressingChangesTheLook() {
        theme.hoverEnabled = false;
        var t = createTemporaryObject(tabComponent, testCase);
        mouseMove(t, t.width / 2, t.height / 2);
        compare(t.style, QbTabButtonDefaultStyles.defaultStyle);
        mousePress(t, t.width / 2, t.height / 2);
        compare(t.style, QbTabButtonDefaultStyles.hoverStyle);
        mouseRelease(t, t.width / 2, t.height / 2);
        compare(t.style, QbTabButtonDefaultStyles.selectedStyle);
    }

    function test_focusFrameShortensTheLine() {
        var t = createTemporaryObject(tabComponent, testCase, { checked: true });
        compare(t.implicitWidth, 144);
        compare(t.implicitHeight, 32);
        compare(t.background.border.width, 0);
        compare(line(t).width, t.width);
        t.forceActiveFocus();
        compare(t.background.border.width, theme.buttonFocusLite ? 0 : theme.focusBorderWidth);
        compare(line(t).width, t.width - 2 * t.background.border.width);
    }
}
