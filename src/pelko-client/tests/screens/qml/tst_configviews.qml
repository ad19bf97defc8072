import QtQuick 2.9
import QtQuick.Window 2.2
import QtTest 1.2
import "ScreenHelpers.js" as H

// The shared views of the configuration screens in one plain window: the tab list, the
// input routing row, the limiter and the Bode plot over real entities; signals, keys,
// geometry and pixels.
TestCase {
    id: testCase
    name: "ConfigViews"
    when: windowShown

    property var made: []
    property var seen: []

    Window {
        id: stage
        width: 800
        height: 480
        visible: true
        color: "#123456"
    }

    function initTestCase() {
        stage.requestActivate();
        tryCompare(stage, "active", true);
    }

    function init() {
        fixture.resetState(true);
        seen = [];
    }

    function cleanup() {
        for (var i = 0; i < made.length; ++i) {
            if (made[i])
                made[i].destroy();
        }
        made = [];
        // The views go before their entities.
        wait(0);
        entities.removeAll();
    }

    function make(file, properties) {
        var component = Qt.createComponent("qrc:/" + file);
        verify(component.status === Component.Ready, component.errorString());
        var object = component.createObject(stage.contentItem, properties || {});
        verify(object !== null, file);
        made.push(object);
        waitForRendering(object);
        return object;
    }

    function record(name) {
        return function() { testCase.seen.push({ name: name, args: Array.prototype.slice.call(arguments) }); };
    }

    function childOf(item, predicate) {
        for (var i = 0; i < item.children.length; ++i) {
            var c = item.children[i];
            if (predicate(c))
                return c;
            var deeper = childOf(c, predicate);
            if (deeper)
                return deeper;
        }
        return null;
    }

    function allOf(item, predicate, out) {
        out = out || [];
        for (var i = 0; i < item.children.length; ++i) {
            if (predicate(item.children[i]))
                out.push(item.children[i]);
            allOf(item.children[i], predicate, out);
        }
        return out;
    }

    // ---- tab list

    function tabModel(count) {
        var tabs = [];
        for (var i = 0; i < count; ++i)
            tabs.push({ tabId: "{00000000-0000-0000-0000-0000000000" + (i < 10 ? "0" : "") + i + "}", label: "Group " + i });
        return tabs;
    }

    function tabButtons(list) {
        return allOf(list, function(c) { return c.checkable === true && c.autoExclusive === true && c.text !== undefined; });
    }

    function test_tabListAddButton_data() {
        return [
            { tag: "15 tabs", count: 15, show: true, visible: true },
            { tag: "16 tabs", count: 16, show: true, visible: false },
            { tag: "none", count: 0, show: true, visible: true },
            { tag: "offered off", count: 3, show: false, visible: false }
        ];
    }
    function test_tabListAddButton(data) {
        var list = make("TabList.qml", { width: 600, tabs: tabModel(data.count), showAddButton: data.show });
        compare(list.height, theme.dp(32));
        var add = H.item(testCase, list, "addTab");
        compare(add.visible, data.visible);
        var bar = childOf(list, function(c) { return c.contentModel !== undefined; });
        verify(bar !== null, "tab bar");
        compare(bar.width, data.visible ? 600 - theme.dp(32) : 600);
        if (data.visible) {
            compare(add.width, theme.dp(32));
            compare(add.x + add.width, 600);
            list.tabAdd.connect(record("tabAdd"));
            mouseClick(add);
            compare(seen.length, 1);
            compare(seen[0].name, "tabAdd");
        }
        var buttons = tabButtons(list);
        compare(buttons.length, data.count);
        for (var i = 0; i < buttons.length; ++i) {
            compare(buttons[i].width, theme.dp(128));
            compare(buttons[i].text, "Group " + i);
        }
    }

    function test_tabListSelection() {
        var tabs = tabModel(3);
        var list = make("TabList.qml", { width: 600, tabs: tabs, selectedTabId: tabs[1].tabId });
        list.tabSelected.connect(record("tabSelected"));
        var buttons = tabButtons(list);
        compare(buttons.map(function(b) { return b.checked; }), [false, true, false]);
        mouseClick(buttons[1]);
        mouseClick(buttons[1]);
        compare(seen.length, 2, "re-clicking the selected tab reports it again");
        compare(String(seen[1].args[0]), tabs[1].tabId);
        mouseClick(buttons[2]);
        compare(String(seen[2].args[0]), tabs[2].tabId);
        list.selectedTabId = tabs[0].tabId;
        compare(buttons.map(function(b) { return b.checked; }), [true, false, false], "follows the host again");
        list.selectedTabId = "{ffffffff-0000-0000-0000-000000000000}";
        compare(buttons.map(function(b) { return b.checked; }), [false, false, false]);
        compare(add(list).visible, false, "no add button unless offered");
    }
    function add(list) { return H.item(testCase, list, "addTab"); }

    // ---- input routing

    function test_inputRouting_data() {
        return [
            { tag: "empty", routing: "", selected: [false, false, false, false] },
            { tag: "A", routing: "A", selected: [true, false, false, false] },
            { tag: "A+B", routing: "A+B", selected: [false, true, false, false] },
            { tag: "B", routing: "B", selected: [false, false, true, false] },
            { tag: "STEREO", routing: "STEREO", selected: [false, false, false, true] },
            { tag: "other case", routing: "stereo", selected: [false, false, false, false] },
            { tag: "unknown", routing: "C", selected: [false, false, false, false] }
        ];
    }
    function test_inputRouting(data) {
        var row = make("InputSourceSelection.qml", { routing: data.routing });
        compare(row.width, theme.dp(192));
        var buttons = allOf(row, function(c) { return c.selectable === true; });
        compare(buttons.map(function(b) { return b.label; }), ["A", "A+B", "B", "STEREO"]);
        compare(buttons.map(function(b) { return b.selected; }), data.selected);
        compare(row.height, buttons[0].height);
        for (var i = 0; i < 4; ++i)
            compare(buttons[i].width, theme.dp(64));
        row.changed.connect(record("changed"));
        for (i = 0; i < 4; ++i)
            mouseClick(buttons[i]);
        compare(seen.map(function(s) { return s.args[0]; }), ["A", "A+B", "B", "STEREO"]);
        compare(buttons.map(function(b) { return b.selected; }), data.selected, "a click moves no highlight");
    }

    // ---- limiter

    function limiterCurve(view) {
        return childOf(view, function(c) { return c.thresholdMinimum !== undefined; });
    }

    function test_limiterDragLimits_data() {
        return [
            { tag: "far left", fx: 0.0, fy: 1.0, threshold: 15 },
            { tag: "far right", fx: 1.0, fy: 0.0, threshold: 500 }
        ];
    }
    function test_limiterDragLimits(data) {
        var id = entities.create("PeakLimiter", { threshold: 100, bypass: false });
        var view = make("Limiter.qml", { width: 400, height: 400, peakLimiterId: id, showPeakLimiter: true });
        var curve = limiterCurve(view);
        compare(curve.visible, true);
        compare(curve.threshold, 100);
        compare(curve.label, "L");
        view.peakLimiterThresholdChanged.connect(record("threshold"));
        var p = curve.filterPointPosition;
        var x = curve.width * p.x, y = curve.height * p.y;
        mousePress(curve, x, y);
        for (var i = 1; i <= 4; ++i)
            mouseMove(curve, x + (data.fx * curve.width - x) * i / 4 + (data.fx ? 20 : -20),
                      y + (data.fy * curve.height - y) * i / 4);
        mouseRelease(curve, data.fx * curve.width, data.fy * curve.height);
        verify(seen.length >= 1, "the drag reports");
        fuzzyCompare(seen[seen.length - 1].args[0], data.threshold, 1e-3);
        for (i = 0; i < seen.length; ++i)
            verify(seen[i].args[0] >= 15 - 1e-3 && seen[i].args[0] <= 500 + 1e-3, "within 15..500");
    }

    function test_limiterBypassAndLateEntity() {
        var view = make("Limiter.qml", { width: 400, height: 400, showPeakLimiter: true });
        var curve = limiterCurve(view);
        compare(curve.visible, false, "no entity, no curve");
        var id = entities.create("PeakLimiter", { threshold: 60, bypass: false });
        view.peakLimiterId = id;
        compare(curve.visible, true);
        var before = curve.threshold;
        verify(before !== 60, "a late entity waits for its refresh");
        entities.refresh(id);
        compare(curve.threshold, 60);
        waitForRendering(view);
        var knee = grabImage(curve);
        entities.set(id, "bypass", true);
        compare(curve.bypass, false, "assigned on refresh only");
        entities.refresh(id);
        compare(curve.bypass, true);
        waitForRendering(view);
        var diagonal = grabImage(curve);
        // Above the knee a bypassed limiter keeps rising: the curve colour shows in the
        // upper part of a column right of the threshold point.
        var x = Math.round(curve.width * 0.9);
        compare(curveRows(knee, x, curve.height * 0.4), 0, "flat above the knee");
        verify(curveRows(diagonal, x, curve.height * 0.4) > 0, "the diagonal rises past the knee");
    }

    function curveRows(image, x, bottom) {
        var rows = 0;
        for (var y = 0; y < bottom; ++y) {
            var c = image.pixel(x, y);
            if (c.b > c.r + 0.25 && c.b > c.g + 0.1)
                ++rows;
        }
        return rows;
    }

    function test_limiterPreview() {
        var id = entities.create("PeakLimiter", { threshold: 100 });
        var view = make("Limiter.qml", { width: 300, height: 300, peakLimiterId: id, showPeakLimiter: true, preview: true });
        compare(view.showAxis, false);
        compare(view.allowZoom, false);
        var curve = limiterCurve(view);
        view.peakLimiterThresholdChanged.connect(record("threshold"));
        var p = curve.filterPointPosition;
        mouseDrag(curve, curve.width * p.x, curve.height * p.y, 60, -60);
        compare(seen.length, 0, "preview reports nothing");
    }

    // ---- Bode plot

    function peqFilters() {
        return [
            { freq: 100, gain: 3, quality: 1, type: 0, slope: 0, visible: true, label: "1" },
            { freq: 1000, gain: -3, quality: 1, type: 0, slope: 0, visible: true, label: "2" },
            { freq: 8000, gain: 4, quality: 2, type: 0, slope: 0, visible: true, label: "3" }
        ];
    }

    function peqCurve(view) {
        // The PEQ curve reads its items by reference; its own item list stays empty.
        return childOf(view, function(c) { return c.filterPointModels !== undefined && c.calculationItems !== undefined && c.calculationItems.length === 0; });
    }

    function pointAt(curve, i) {
        var p = curve.filterPointModels[i].point;
        return { x: curve.width * p.x, y: curve.height * p.y };
    }

    function bodeplot(properties) {
        var eq = entities.equalizer(peqFilters(), { show: true });
        var props = { width: 700, height: 400, peqId: eq, showPEQ: true };
        for (var k in properties)
            props[k] = properties[k];
        var view = make("Bodeplot.qml", props);
        return { view: view, eq: eq, ids: entities.filterIds(eq), curve: peqCurve(view) };
    }

    function test_bodeplotPeqSignals() {
        var b = bodeplot({});
        compare(b.curve.visible, true);
        compare(b.curve.filterPointModels.length, 3);
        entities.set(b.eq, "selectedEqualizerFilterId", b.ids[0]);
        verify(b.curve.filterPointModels[0].selected, "selection follows the entity");
        b.view.peqPointSelected.connect(record("selected"));
        b.view.peqPointChanged.connect(record("changed"));
        var p0 = pointAt(b.curve, 0);
        mouseClick(b.curve, p0.x, p0.y);
        compare(seen.length, 0, "pressing the selected point emits nothing");
        var p1 = pointAt(b.curve, 1);
        mouseClick(b.curve, p1.x, p1.y);
        compare(seen.length, 1);
        compare(seen[0].name, "selected");
        compare(String(seen[0].args[0]), b.ids[1]);

        // A drag: the server id once per move; refreshes while held change nothing.
        seen = [];
        var serverId = String(serverIdOf(b, 1));
        var before = b.curve.filterPointModels[2].point;
        mousePress(b.curve, p1.x, p1.y);
        compare(b.curve.pressed, true);
        for (var i = 1; i <= 3; ++i)
            mouseMove(b.curve, p1.x + 10 * i, p1.y - 5 * i);
        entities.set(b.ids[2], "freq", 200);
        entities.refresh(b.eq);
        wait(50);
        compare(b.curve.filterPointModels[2].point, before, "no refresh while a point is held");
        mouseRelease(b.curve, p1.x + 30, p1.y - 15);
        var moves = seen.filter(function(s) { return s.name === "changed"; });
        compare(moves.length, 3);
        for (i = 0; i < moves.length; ++i) {
            compare(String(moves[i].args[0]), serverId);
            compare(moves[i].args.length, 4);
        }
        verify(moves[2].args[1] > 1000, "moved to the right");
        entities.refresh(b.eq);
        tryVerify(function() { return b.curve.filterPointModels[2].point.x < before.x; }, 2000,
                  "the first refresh after release re-reads");

        // Selection by the entity: every match, and an unknown id keeps the old one.
        entities.set(b.eq, "selectedEqualizerFilterId", b.ids[2]);
        verify(b.curve.filterPointModels[2].selected);
        verify(!b.curve.filterPointModels[0].selected);
        entities.set(b.eq, "selectedEqualizerFilterId", "{ffffffff-0000-0000-0000-000000000000}");
        verify(b.curve.filterPointModels[2].selected, "an unknown id keeps the selection");
        entities.set(b.eq, "selectedEqualizerFilterId", "");
        verify(b.curve.filterPointModels[2].selected, "the null id too");
    }
    function serverIdOf(b, i) {
        var proxy = Qt.createQmlObject("import QuibelClient.ModelQmlBridge 1.0; QbEntityProxy {}", testCase);
        proxy.entityId = b.ids[i];
        var id = proxy.data.eqFilterServerId;
        proxy.destroy();
        return id;
    }

    function test_bodeplotXOver_data() {
        return [
            { tag: "low pass", index: 0, type: "LP" },
            { tag: "high pass", index: 1, type: "HP" }
        ];
    }
    function test_bodeplotXOver(data) {
        var x = entities.create("XOverFilter", { lpFrequency: 2000, lpType: 12, hpFrequency: 100, hpType: 12, bypass: false });
        var view = make("Bodeplot.qml", { width: 700, height: 400, xOverId: x, showXOver: true });
        var curve = childOf(view, function(c) { return c.filterPointModels !== undefined && c.calculationItems !== undefined && c.calculationItems.length === 2; });
        verify(curve !== null, "x-over curve");
        compare(curve.visible, true);
        view.xOverPointFrequencyChanged.connect(record("xover"));
        var p = pointAt(curve, data.index);
        mouseDrag(curve, p.x, p.y, 40, 0);
        verify(seen.length >= 1);
        for (var i = 0; i < seen.length; ++i)
            compare(seen[i].args[0], data.type);
        verify(seen[seen.length - 1].args[1] > (data.index === 0 ? 2000 : 100), "frequency rises to the right");
    }

    function test_bodeplotPreview() {
        var b = bodeplot({ preview: true });
        compare(b.view.showAxis, false);
        compare(b.view.allowZoom, false);
        var axes = allOf(b.view, function(c) { return c.orientation !== undefined && c.delta !== undefined; });
        verify(axes.length >= 2, "the plot has axes");
        for (var i = 0; i < axes.length; ++i)
            compare(axes[i].visible, false);
        b.view.peqPointSelected.connect(record("selected"));
        b.view.peqPointChanged.connect(record("changed"));
        var p = pointAt(b.curve, 1);
        mouseDrag(b.curve, p.x, p.y, 30, 30);
        compare(seen.length, 0, "preview reports nothing");
        b.view.preview = false;
        for (i = 0; i < axes.length; ++i)
            compare(axes[i].visible, true);
    }

    function test_bodeplotGainChangesPixels() {
        var eq = entities.equalizer([{ freq: 1000, gain: 0, quality: 1, type: 0, slope: 0, visible: true, label: "1" }], { show: true });
        var view = make("Bodeplot.qml", { width: 700, height: 400, peqId: eq, showPEQ: true });
        var curve = peqCurve(view);
        waitForRendering(view);
        var flat = grabImage(curve);
        var fid = entities.filterIds(eq)[0];
        entities.set(fid, "gain", 6);
        waitForRendering(view);
        verify(grabImage(curve).equals(flat), "nothing changes before the refresh");
        entities.refresh(eq);
        waitForRendering(view);
        var raised = grabImage(curve);
        verify(!raised.equals(flat), "the +6 dB bell is drawn after its refresh");
    }

    function test_bodeplotLateEntity() {
        var view = make("Bodeplot.qml", { width: 700, height: 400, showPEQ: true });
        var curve = peqCurve(view);
        compare(curve.visible, false);
        var eq = entities.equalizer(peqFilters(), { show: true });
        view.peqId = eq;
        compare(curve.visible, true);
        compare(curve.filterPointModels.length, 0, "empty until the first refresh");
        entities.refresh(eq);
        // The curve recomputes on the next turn of the event loop.
        tryVerify(function() { return curve.filterPointModels.length === 3; });
    }
    // ---- axis units

    // The Bode plot and the limiter name their axes' units at the upper ends, in the strips the
    // plot already lays out: the grid and the strips keep their places.
    function test_axisUnits_data() {
        return [
            { tag: "bode plot", file: "Bodeplot.qml", x: "Hz", y: "dB" },
            { tag: "limiter", file: "Limiter.qml", x: "dB", y: "Vpk" }
        ];
    }
    function test_axisUnits(data) {
        var view = make(data.file, { width: 700, height: 400 });
        var axes = allOf(view, function(c) { return c.orientation !== undefined && c.delta !== undefined; });
        compare(axes.length, 2);
        var xaxis = axes[0].orientation === Qt.Horizontal ? axes[0] : axes[1];
        var yaxis = xaxis === axes[0] ? axes[1] : axes[0];
        compare(xaxis.unit, data.x);
        compare(yaxis.unit, data.y);

        var grid = childOf(view, function(c) { return c.dedicatedXAxisLine !== undefined && c.xIncrement !== undefined && c !== view; });
        compare(grid.x, theme.dp(28));
        compare(grid.y, theme.dp(8));
        compare(grid.width, 700 - theme.dp(36));
        compare(grid.height, 400 - theme.dp(36));
        compare(xaxis.height, theme.dp(20));
        compare(xaxis.x, grid.x);
        compare(xaxis.width, grid.width);
        compare(yaxis.width, theme.dp(20));
        compare(yaxis.height, grid.height);

        // Ink where each unit stands: the right end of the frequency or input strip, the top of
        // the level strip; no number label reaches there at these ranges.
        waitForRendering(view);
        var background = view.gridStyle.backgroundColor;
        compare(inkIn(grabImage(xaxis), xaxis.width - 20, 0, 20, xaxis.height, background) > 4, true, "x unit");
        compare(inkIn(grabImage(yaxis), 0, 0, yaxis.width, 14, background) > 4, true, "y unit");
    }

    function inkIn(image, x0, y0, w, h, background) {
        var ink = 0;
        for (var y = y0; y < y0 + h; ++y) {
            for (var x = x0; x < x0 + w; ++x) {
                if (!Qt.colorEqual(image.pixel(x, y), background))
                    ++ink;
            }
        }
        return ink;
    }
}
