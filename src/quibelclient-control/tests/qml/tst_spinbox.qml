import QtQuick 2.9
import QtTest 1.2
import QuibelClient.Control 1.0

TestCase {
    id: testCase
    name: "SpinBox"
    width: 400
    height: 200
    when: windowShown
    // TestCase hides itself by default; typing and clicking need a shown window.
    visible: true

    Component {
        id: spinComponent
        QbSpinBox {}
    }
    Component {
        id: changeSpy
        SignalSpy { signalName: "userChangedValue" }
    }

    function make(properties) {
        var s = createTemporaryObject(spinComponent, testCase, properties || {});
        verify(s);
        var spy = createTemporaryObject(changeSpy, testCase, { target: s });
        return { box: s, spy: spy };
    }
    function reported(spy) {
        var all = [];
        for (var i = 0; i < spy.count; ++i)
            all.push(spy.signalArguments[i][0]);
        return all;
    }
    function typeInto(s, text) {
        s.contentItem.forceActiveFocus();
        s.contentItem.selectAll();
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i]);
    }

    function test_fixedToFixed_data() {
        return [
            { tag: "-0.001, 2", value: -0.001, prec: 2, text: "0.00" },
            { tag: "-0.4", value: -0.4, prec: undefined, text: "0" },
            { tag: "2.5, 1", value: 2.5, prec: 1, text: "2.5" },
            { tag: "-2.5, 1", value: -2.5, prec: 1, text: "-2.5" },
        ];
    }
    function test_fixedToFixed(data) {
        compare(make().box.fixed_toFixed(data.value, data.prec), data.text);
    }

    function test_decimalsScaleTheRange() {
        var t = make({ decimals: 1, fromIn: -18, toIn: 12, stepSizeIn: 0.1 });
        var s = t.box;
        compare(s.from, -180);
        compare(s.to, 120);
        compare(s.stepSize, 1);
        compare(s.width, 144);
        compare(s.height, 32);
        compare(s.locale.decimalPoint, ".");
        s.valueIn = 3.25;
        compare(s.text, "3.3");
        compare(s.valueOut, 3.3);
        compare(s.value, 33);
        compare(t.spy.count, 0);
    }

    // Taking over an outside value: rounded on its decimal text, clamped by the base, silent.
    function test_valueIn_data() {
        return [
            { tag: "1.005, 2 decimals", decimals: 2, from: -10, to: 10, valueIn: 1.005, text: "1.01", valueOut: 1.01 },
            { tag: "-0.125, 2 decimals", decimals: 2, from: -10, to: 10, valueIn: -0.125, text: "-0.12", valueOut: -0.12 },
            { tag: "1e-7, 2 decimals", decimals: 2, from: -10, to: 10, valueIn: 1e-7, text: "0.00", valueOut: 0 },
            { tag: "150 over 99", decimals: 0, from: 0, to: 99, valueIn: 150, text: "99", valueOut: 150 },
            { tag: "1.13, 2 decimals", decimals: 2, from: 0, to: 10, valueIn: 1.13, text: "1.13", valueOut: 1.13 },
        ];
    }
    function test_valueIn(data) {
        var t = make({ decimals: data.decimals, fromIn: data.from, toIn: data.to });
        t.box.valueIn = data.valueIn;
        compare(t.box.text, data.text);
        compare(t.box.valueOut, data.valueOut);
        compare(t.spy.count, 0);
    }

    // Inner integers are rounded, not cut: 0.29 * 100 is 28.999999999999996.
    function test_innerRangeIsRounded() {
        var s = make({ decimals: 2, fromIn: 0.29, toIn: 0.57, stepSizeIn: 0.07 }).box;
        compare([s.from, s.to, s.stepSize], [29, 57, 7]);
    }

    // Bindings at creation apply whatever their order.
    function test_valueInAtCreation() {
        var s = make({ valueIn: 3.25, decimals: 1, fromIn: -18, toIn: 12 }).box;
        compare(s.text, "3.3");
    }

    function test_maximumLength() {
        compare(make({ fromIn: -18, toIn: 12 }).box.contentItem.maximumLength, 3);
        compare(make({ decimals: 1 }).box.contentItem.maximumLength, 50);
    }

    function test_typingReportsEveryKeystroke() {
        var t = make({ fromIn: 0, toIn: 200 });
        typeInto(t.box, "125");
        compare(reported(t.spy), [1, 12, 125]);
        keyClick(Qt.Key_Return);
        compare(reported(t.spy), [1, 12, 125, 125]);
        compare(t.box.value, 125);
    }

    function test_emptyTextTakesTheLowerEnd() {
        var t = make({ fromIn: 5, toIn: 50, valueIn: 20 });
        typeInto(t.box, "");
        keyClick(Qt.Key_Delete);
        compare(t.box.text, "");
        keyClick(Qt.Key_Return);
        compare(t.box.value, 5);
        compare(reported(t.spy), [0, 5]);
    }

    function test_confirmMode() {
        var t = make({ confirmMode: true, fromIn: 0, toIn: 200, valueIn: 10, suffix: "Hz" });
        var s = t.box;
        typeInto(s, "42");
        compare(t.spy.count, 0);
        verify(s.confirmRequired);
        compare(s.contentItem.color, QbSpinBoxDefaultStyles.defaultStyle.confirmRequiredColor);
        compare(s.contentItem.children[0].color, QbSpinBoxDefaultStyles.defaultStyle.confirmRequiredColor);
        keyClick(Qt.Key_Return);
        compare(reported(t.spy), [42]);
        verify(!s.confirmRequired);
        compare(s.contentItem.color, QbSpinBoxDefaultStyles.defaultStyle.foregroundColor);
        // Enter on an unchanged text: nothing.
        keyClick(Qt.Key_Return);
        compare(t.spy.count, 1);
        // Over the range: clamped.
        typeInto(s, "250");
        compare(s.text, "25");
        // A click on the plus button reports the step.
        mouseClick(s, s.width - 10, s.height / 2);
        compare(reported(t.spy), [42, 43]);
    }

    function test_upKeyAtTheTopReportsAgain() {
        var t = make({ fromIn: 0, toIn: 10, valueIn: 10 });
        t.box.forceActiveFocus();
        keyClick(Qt.Key_Up);
        compare(reported(t.spy), [10]);
        keyClick(Qt.Key_Down);
        compare(reported(t.spy), [10, 9]);
    }

    function test_wheelAtTheTopIsSilent() {
        var t = make({ fromIn: 0, toIn: 10, valueIn: 10 });
        var s = t.box;
        mouseWheel(s, s.width / 2, s.height / 2, 0, 120);
        compare(t.spy.count, 0);
        verify(!s.userEvent);
        mouseWheel(s, s.width / 2, s.height / 2, 0, -120);
        compare(reported(t.spy), [9]);
    }

    // A letter the double validator lets through in an all-positive range, then focus out.
    function test_unreadableTextKeepsTheValue() {
        var t = make({ decimals: 1, fromIn: 0.5, toIn: 10, valueIn: 2 });
        var s = t.box;
        typeInto(s, "a");
        compare(s.text, "a");
        compare(t.spy.count, 0);
        s.focus = false;
        testCase.forceActiveFocus();
        compare(s.value, 20);
        compare(t.spy.count, 0);
        compare(s.text, "2.0");
    }

    function test_spaceIsIgnored() {
        var t = make({ fromIn: 0, toIn: 200 });
        typeInto(t.box, "1 2");
        compare(t.box.text, "12");
    }

    function test_suffix() {
        var s = make({ suffix: "milliseconds", fromIn: 0, toIn: 99999, valueIn: 5 }).box;
        var suffix = s.contentItem.children[0];
        // The field takes its width from the control once laid out.
        tryVerify(function() { return suffix.visible; });
        compare(suffix.text, "milliseconds");
        compare(s.contentItem.horizontalAlignment, Qt.AlignRight);
        compare(suffix.x, s.contentItem.width - suffix.width);
        // Clear of the up button, by at least its distance to the value.
        verify(s.up.indicator.x - suffix.mapToItem(s, suffix.width, 0).x >= s.style.valueSuffixDistance,
               suffix.mapToItem(s, suffix.width, 0).x + " vs " + s.up.indicator.x);
        var wide = make({ suffix: "milliseconds", fromIn: 0, toIn: 99999, valueIn: 99999 }).box;
        tryCompare(wide.contentItem, "width", s.contentItem.width);
        verify(!wide.contentItem.children[0].visible);
        compare(make().box.contentItem.horizontalAlignment, Qt.AlignHCenter);
    }

    function test_validatorKindIsFixedAtCompletion() {
        var s = make({ decimals: 1, fromIn: 0, toIn: 10 }).box;
        verify(s.contentItem.validator.toString().indexOf("QbTextFieldDoubleValidator") >= 0);
        compare(s.contentItem.validator.top, 10);
        s.toIn = 20;
        compare(s.contentItem.validator.top, 20);
        s.decimals = 0;
        verify(s.contentItem.validator.toString().indexOf("QbTextFieldDoubleValidator") >= 0);
        verify(make().box.contentItem.validator.toString().indexOf("QbTextFieldIntValidator") >= 0);
    }

    // After a double click into the text every click reaches the text and the buttons as the
    // first one did; only one at the same spot within the double-click interval is a triple click.
    function test_clicksAfterADoubleClick_data() {
        return [
            { tag: "same spot, after the interval", away: 0, wait: true },
            { tag: "elsewhere in the text, at once", away: 2 * Qt.styleHints.startDragDistance, wait: false },
        ];
    }
    function test_clicksAfterADoubleClick(data) {
        var t = make({ fromIn: 0, toIn: 20000, valueIn: 1234 });
        var s = t.box;
        var x = s.width / 2 - 8;
        var y = s.height / 2;
        mouseClick(s, x, y);
        var cursor = s.contentItem.cursorPosition;
        verify(cursor > 0 && cursor < 4, "cursor " + cursor);
        mouseDoubleClickSequence(s, x + data.away, y);
        compare(s.contentItem.selectedText, "1234");
        if (data.wait)
            wait(Qt.styleHints.mouseDoubleClickInterval + 100);
        for (var i = 0; i < 3; ++i) {
            s.contentItem.selectAll();
            s.userEvent = false;
            mouseClick(s, x, y);
            verify(s.userEvent, "click " + i + " seen by the box");
            compare(s.contentItem.selectedText, "", "click " + i + " reached the text");
            compare(s.contentItem.cursorPosition, cursor);
        }
        mouseClick(s, s.width - 5, y);
        mouseClick(s, 5, y);
        mouseClick(s, s.width - 5, y);
        compare(reported(t.spy), [1235, 1234, 1235]);
    }

    function test_hoverStyles() {
        // Inside the range: an indicator at its end is disabled and shows no hover.
        var s = make({ valueIn: 50 }).box;
        // The template follows moves over it; the first one only enters.
        mouseMove(s, 6, s.height / 2);
        mouseMove(s, 5, s.height / 2);
        compare(s.style, QbSpinBoxDefaultStyles.downIndicatorHoverStyle);
        compare(s.down.indicator.color, theme.accentColor2);
        mouseMove(s, s.width - 5, s.height / 2);
        compare(s.style, QbSpinBoxDefaultStyles.upIndicatorHoverStyle);
        mouseMove(s, s.width / 2, s.height / 2);
        compare(s.style, QbSpinBoxDefaultStyles.defaultStyle);
    }
}
