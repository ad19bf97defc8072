import QtQuick 2.9
import QtTest 1.2
import QuibelClient.Control 1.0

TestCase {
    id: testCase
    name: "MeterAndAxis"
    width: 400
    height: 400
    when: windowShown
    visible: true

    Component {
        id: meterComponent
        QbMeter {}
    }
    Component {
        id: axisComponent
        QbAxis {}
    }

    // The meter with its timer stopped: the test steps it by hand.
    function makeMeter(properties) {
        var m = createTemporaryObject(meterComponent, testCase, properties || {});
        verify(m);
        var timer = findChild(m, "fallTimer");
        verify(timer);
        verify(timer.running);
        compare(timer.interval, 50);
        timer.running = false;
        return { meter: m, timer: timer, content: m.children[1] };
    }
    function cover(t) {
        return t.content.children[3];
    }

    function test_meterSizes() {
        var t = makeMeter();
        compare([t.meter.width, t.meter.height], [12, 80]);
        compare(t.content.height, 32);
        compare(t.content.y, 24);
        var h = makeMeter({ horizontal: true });
        compare([h.meter.width, h.meter.height], [80, 12]);
        compare(h.content.width, 80);
    }

    function test_riseAtOnceFallByStep() {
        var t = makeMeter();
        t.meter.value = 0;
        compare(t.meter.currentValue, 0);
        t.meter.value = -80;
        compare(t.meter.currentValue, 0);
        for (var i = 0; i < 20; ++i)
            t.timer.triggered();
        fuzzyCompare(t.meter.currentValue, -12, 1e-9);
        for (i = 20; i < 133; ++i)
            t.timer.triggered();
        fuzzyCompare(t.meter.currentValue, -79.8, 1e-9);
        t.timer.triggered();
        compare(t.meter.currentValue, -80);
        compare(cover(t).height, 32);
    }

    function test_newValuesDuringAFall() {
        var t = makeMeter({ value: 0 });
        t.meter.value = -80;
        t.timer.triggered();
        t.meter.value = -0.3; // above the shown level: at once
        compare(t.meter.currentValue, -0.3);
        t.meter.value = -0.5; // within 0.6 below: exactly on the next step
        t.timer.triggered();
        compare(t.meter.currentValue, -0.5);
    }

    function test_coverLength_data() {
        return [
            { tag: "floor", value: -80, cover: 32 },
            { tag: "top", value: 6, cover: 0 },
            { tag: "above the top", value: 20, cover: 0 },
            { tag: "0 dB", value: 0, cover: 32 * 6 / 86 },
        ];
    }
    function test_coverLength(data) {
        var t = makeMeter();
        t.meter.value = data.value;
        fuzzyCompare(cover(t).height, data.cover, 1e-9);
    }

    function test_resetCancelsAFall() {
        var t = makeMeter({ value: 0 });
        t.meter.value = -40;
        t.meter.reset();
        compare(t.meter.currentValue, -80);
        compare(cover(t).height, 32);
        t.timer.triggered();
        compare(t.meter.currentValue, -40);
    }

    function test_zones() {
        var t = makeMeter({ valueMinRed: 6 });
        compare(t.content.children[2].height, 0);
        fuzzyCompare(t.content.children[1].height, 32 * 18 / 86, 1e-9);
    }

    // No scale between equal ends: a dark bar, no NaN lengths.
    function test_equalEndsShowADarkBar() {
        var t = makeMeter({ valueMin: 0, valueMax: 0, value: 3 });
        compare(cover(t).height, 32);
        t.timer.triggered();
        compare(cover(t).height, 32);
        compare(t.content.children[1].height, 0);
    }

    function test_clipIndicator() {
        var t = makeMeter({ clipIndicatorSupported: true, clipIndicatorActive: true });
        var clip = t.meter.children[0];
        verify(clip.visible);
        compare([clip.width, clip.height, clip.y], [12, 12, 12]);
        compare(clip.color, theme.red01);
    }

    function test_axisTicks_data() {
        return [
            { tag: "0..1 automatic", min: 0, max: 1, count: -1, height: 280,
              labels: ["0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"] },
            { tag: "-60..0, 7", min: -60, max: 0, count: 7, height: 280,
              labels: ["-60", "-50", "-40", "-30", "-20", "-10", "0"] },
            { tag: "0..100, 10", min: 0, max: 100, count: 10, height: 280,
              labels: ["0", "20", "40", "60", "80", "100"] },
            { tag: "count 0", min: 0, max: 100, count: 0, height: 280, labels: [] },
        ];
    }
    function test_axisTicks(data) {
        var a = createTemporaryObject(axisComponent, testCase, { minValue: data.min, maxValue: data.max, tickCount: data.count });
        compare([a.width, a.height], [32, data.height]);
        var labels = [];
        for (var i = 0; i < a.ticks.length; ++i)
            labels.push(a.ticks[i].label);
        compare(labels, data.labels);
        if (labels.length) {
            compare(a.ticks[0].y, data.height);
            compare(a.ticks[a.ticks.length - 1].y, 0);
        }
        // One mark and one label per tick.
        var marks = 0;
        for (i = 0; i < a.children.length; ++i)
            if (a.children[i].children.length === 1 && a.children[i].children[0].text !== undefined)
                ++marks;
        compare(marks, data.labels.length);
    }
}
