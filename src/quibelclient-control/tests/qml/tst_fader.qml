import QtQuick 2.9
import QtTest 1.2
import QuibelClient.Control 1.0

TestCase {
    id: testCase
    name: "Fader"
    width: 700
    height: 300
    when: windowShown
    // TestCase hides itself by default; pointer, touch and keys need a shown window.
    visible: true

    // 240 high with a 40 high handle: the handle's centre travels 200 px, from 220 up to 20.
    Component {
        id: faderComponent
        Item {
            property alias fader: fader
            property int parentKey: 0
            x: 250
            width: 100
            height: 240
            Keys.onPressed: parentKey = event.key
            QbFader {
                id: fader
                style: QbFaderStyle { defaultHeight: 240 }
            }
        }
    }
    Component {
        id: changeSpy
        SignalSpy { signalName: "userChangedValue" }
    }

    property var host
    property var f
    property var spy

    function make(properties) {
        host = createTemporaryObject(faderComponent, testCase);
        f = host.fader;
        for (var key in properties)
            f[key] = properties[key];
        spy = createTemporaryObject(changeSpy, testCase, { target: f });
        return f;
    }
    function handle() {
        return findChild(f, "handle");
    }
    // The handle's centre in the track.
    function centre() {
        return handle().y + handle().height / 2;
    }
    function travelFraction() {
        return (220 - centre()) / 200;
    }
    function last() {
        return spy.signalArguments[spy.count - 1][0];
    }

    function test_decibelLaw_data() {
        return [
            { tag: "0 dB", value: 0, fraction: 1 },
            { tag: "-80 dB", value: -80, fraction: 0 },
            { tag: "-40 dB", value: -40, fraction: 0.176 },
            { tag: "-20 dB", value: -20, fraction: 0.436 },
            { tag: "-6 dB", value: -6, fraction: 0.783 },
        ];
    }
    function test_decibelLaw(data) {
        make({ value: data.value });
        compare(travelFraction().toFixed(3), data.fraction.toFixed(3));
        compare(spy.count, 0);
    }

    function test_aboveZeroStandsAboveTheTravel() {
        make({ value: 6 });
        verify(centre() < 20);
    }

    function test_labelText_data() {
        return [
            { tag: "floor", exponential: true, min: -80, max: 0, value: -80, text: "-∞ dB" },
            { tag: "-12.5", exponential: true, min: -80, max: 0, value: -12.5, text: "-12.5 dB" },
            { tag: "linear 3", exponential: false, min: -12, max: 12, value: 3, text: "3.0 dB" },
            { tag: "linear out of range", exponential: false, min: -12, max: 12, value: 20, text: "20.0 dB" },
        ];
    }
    function test_labelText(data) {
        make({ exponential: data.exponential, minValue: data.min, maxValue: data.max, value: data.value });
        compare(f.labelText, data.text);
    }

    function test_outsideValueIsLimitedSilently() {
        make({ exponential: false, minValue: -12, maxValue: 12, value: 1 });
        f.value = 20;
        compare(centre(), 20);
        compare(spy.count, 0);
        compare(f.labelText, "20.0 dB");
    }

    function test_clickAboveTheTopReportsTheTop() {
        make({ maxValue: 0, value: -80 });
        mouseClick(findChild(f, "fader"), 50, 3);
        compare(spy.count, 1);
        compare(last(), 0);
    }

    function test_clickBelowTheBottomReportsTheMinimum() {
        make({ exponential: false, minValue: -12, maxValue: 12, value: 12 });
        mouseClick(findChild(f, "fader"), 50, 235);
        compare(last(), -12);
    }

    function test_wheel_data() {
        return [
            { tag: "up", delta: 120, moved: 1.2 },
            { tag: "down", delta: -120, moved: -1.2 },
        ];
    }
    function test_wheel(data) {
        make({ exponential: false, minValue: -12, maxValue: 12, value: 0 });
        var before = centre();
        mouseWheel(findChild(f, "fader"), 50, 20, 0, data.delta);
        compare(spy.count, 1);
        compare((before - centre()).toFixed(3), data.moved.toFixed(3));
        verify(f.activeFocus);
    }

    // Farther sideways from the press, slower: 10 px up moves the handle less.
    function test_fineAdjust_data() {
        return [
            { tag: "0 px aside", aside: 0, moved: 10 },
            { tag: "60 px aside", aside: 60, moved: 10 },
            { tag: "100 px aside", aside: 100, moved: 5 },
            { tag: "150 px aside", aside: 150, moved: 2.5 },
            { tag: "200 px aside", aside: 200, moved: 1 },
            { tag: "200 px aside, plain drag", aside: 200, moved: 10, plain: true },
        ];
    }
    function test_fineAdjust(data) {
        make({ exponential: false, minValue: -12, maxValue: 12, value: 0, useSensityMouse: !data.plain });
        var h = handle();
        var before = centre();
        mousePress(h, h.width / 2, h.height / 2);
        verify(f.userIsChangingValue);
        mouseMove(h, h.width / 2 + data.aside, h.height / 2, -1, Qt.LeftButton);
        // The handle moved with the pointer's value: the next move is relative to it.
        var afterAside = centre();
        mouseMove(h, h.width / 2 + data.aside, h.height / 2 - 10 - (before - afterAside), -1, Qt.LeftButton);
        compare((before - centre()).toFixed(3), data.moved.toFixed(3));
        mouseRelease(h, h.width / 2 + data.aside, h.height / 2, Qt.LeftButton);
        verify(!f.userIsChangingValue);
    }

    function test_keys_data() {
        return [
            { tag: "Up", key: Qt.Key_Up, modifiers: Qt.NoModifier, moved: 5 },
            { tag: "Shift+Up", key: Qt.Key_Up, modifiers: Qt.ShiftModifier, moved: 1 },
            { tag: "Control+Up", key: Qt.Key_Up, modifiers: Qt.ControlModifier, moved: 20 },
            { tag: "Control+Shift+Up", key: Qt.Key_Up, modifiers: Qt.ControlModifier | Qt.ShiftModifier, moved: 20 },
            { tag: "Plus", key: Qt.Key_Plus, modifiers: Qt.NoModifier, moved: 5 },
            { tag: "Down", key: Qt.Key_Down, modifiers: Qt.NoModifier, moved: -5 },
            { tag: "Minus", key: Qt.Key_Minus, modifiers: Qt.NoModifier, moved: -5 },
            { tag: "other", key: Qt.Key_A, modifiers: Qt.NoModifier, moved: 0 },
        ];
    }
    function test_keys(data) {
        make({ exponential: false, minValue: -12, maxValue: 12, value: 0 });
        f.forceActiveFocus();
        var before = centre();
        keyClick(data.key, data.modifiers);
        compare((before - centre()).toFixed(3), data.moved.toFixed(3));
        compare(spy.count, data.moved ? 1 : 0);
        // Not accepted: the parent sees every key as well.
        compare(host.parentKey, data.key);
    }

    function test_keysActWhileDisabled() {
        make({ exponential: false, minValue: -12, maxValue: 12, value: 0, enabled: false });
        mouseClick(findChild(f, "fader"), 50, 200);
        compare(spy.count, 0);
        f.forceActiveFocus();
        keyClick(Qt.Key_Up);
        compare(spy.count, 1);
    }

    // The pointer stays where it is while the handle jumps: clicks at a point of the track.
    function test_doubleClickReset() {
        make({ exponential: false, minValue: -12, maxValue: 12, value: 6, doubleClickResetSupported: true });
        mouseDoubleClickSequence(findChild(f, "fader"), 50, centre());
        compare(last(), 0);
        compare(centre(), 120);
    }

    function test_doubleClickWithoutResetKeepsTheValue() {
        make({ exponential: false, minValue: -12, maxValue: 12, value: 6 });
        mouseDoubleClickSequence(findChild(f, "fader"), 50, centre());
        compare(last().toFixed(3), (6).toFixed(3));
    }

    function test_pressAndReleaseReportsOnce() {
        make({ exponential: false, minValue: -12, maxValue: 12, value: 3 });
        var h = handle();
        mousePress(h, h.width / 2, h.height / 2);
        compare(spy.count, 0);
        mouseRelease(h, h.width / 2, h.height / 2);
        compare(spy.count, 1);
        compare(last().toFixed(3), (3).toFixed(3));
    }

    function test_touchReleaseReportsNothing() {
        make({ exponential: false, minValue: -12, maxValue: 12, value: 0, useSensityTouch: false });
        var h = handle();
        var touch = touchEvent(h);
        touch.press(0, h, h.width / 2, h.height / 2).commit();
        verify(f.userIsChangingValue);
        touch.move(0, h, h.width / 2, h.height / 2 - 10).commit();
        // The window hands touch moves on with the next frame.
        tryCompare(spy, "count", 1);
        compare(centre(), 110);
        touch.release(0, h, h.width / 2, h.height / 2 - 10).commit();
        compare(spy.count, 1);
        verify(!f.userIsChangingValue);
    }

    function test_touchOnTheTrackMovesByTheFinger() {
        make({ exponential: false, minValue: -12, maxValue: 12, value: 0 });
        var track = findChild(f, "fader");
        var touch = touchEvent(track);
        touch.press(0, track, 10, 200).commit();
        touch.move(0, track, 10, 190).commit();
        tryCompare(spy, "count", 1);
        compare(centre(), 110);
        touch.release(0, track, 10, 190).commit();
    }

    function test_valueDuringADragLeavesTheHandle() {
        // A first value of its own: the handle no longer follows value by its initial binding.
        make({ exponential: false, minValue: -12, maxValue: 12, value: 1 });
        f.value = 0;
        var h = handle();
        mousePress(h, h.width / 2, h.height / 2);
        f.value = 6;
        compare(centre(), 120);
        mouseRelease(h, h.width / 2, h.height / 2);
        compare(centre(), 120);
        f.value = 7;
        verify(centre() < 120);
    }

    // Without travel a position means nothing: input moves and reports nothing.
    function test_noTravelNoReport() {
        make({ exponential: false, minValue: -12, maxValue: 12, value: 0 });
        f.style.handleHeight = 240;
        f.forceActiveFocus();
        keyClick(Qt.Key_Up);
        mouseWheel(findChild(f, "fader"), 50, 20, 0, 120);
        compare(spy.count, 0);
        verify(isFinite(handle().y));
    }

    function test_scale_data() {
        return [
            { tag: "decibel, no axis", exponential: true, showAxis: false, marks: 1, labels: 0 },
            { tag: "decibel, axis", exponential: true, showAxis: true, marks: 9, labels: 9 },
            { tag: "linear, axis", exponential: false, showAxis: true, marks: 1, labels: 1 },
        ];
    }
    function test_scale(data) {
        make({ exponential: data.exponential, showAxis: data.showAxis, minValue: -12, maxValue: 12, extraTicks: [-6, 3] });
        var track = findChild(f, "fader");
        var marks = 0, labels = 0, extra = 0;
        for (var i = 0; i < track.children.length; ++i) {
            var c = track.children[i];
            if (c.children.length === 3 && c.children[2].objectName === "axisText") {
                ++marks;
                if (c.children[2].visible)
                    ++labels;
            } else if (c.color !== undefined && Qt.colorEqual(c.color, theme.green01)) {
                ++extra;
                compare(c.width, 20);
            }
        }
        compare(marks, data.marks);
        compare(labels, data.labels);
        compare(extra, 2);
    }
}
