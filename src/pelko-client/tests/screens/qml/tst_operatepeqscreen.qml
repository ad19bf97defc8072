import QtQuick 2.9
import QtQuick.Window 2.2
import QtTest 1.2
import "ScreenHelpers.js" as H

// The operate PEQ screen in a window of its own over a group's state with its delay and
// equaliser: what each mode shows, the delay handle, the GEQ bands and the plot's points.
TestCase {
    id: testCase
    name: "OperatePeqScreen"
    when: windowShown

    property var screen: null
    property string stateId: ""
    property string eqId: ""
    property string delayId: ""
    property var filterIds: []
    readonly property string delayServer: "{6f1c1c1e-0000-4000-8000-0000000000d1}"
    readonly property string bankServer: "{6f1c1c1e-0000-4000-8000-0000000000e1}"

    Window {
        id: stage
        width: 1500
        height: 900
        visible: true
        color: "#123456"
    }

    function initTestCase() {
        stage.requestActivate();
        tryCompare(stage, "active", true);
    }

    function init() {
        fixture.resetState(true);
        fixture.clearActions();
        stateId = entities.screenState("OperatePeqScreenState", {
            controlGroupServerId: "{6f1c1c1e-0000-4000-8000-00000000c001}", showContent: true, label: "Front",
            peqActive: true, geqActive: true, delayActive: true, peqSelected: true });
        delayId = entities.child(stateId, "delay");
        verify(entities.set(delayId, "delayServerId", delayServer));
        verify(entities.set(delayId, "delayMaxValue", 100));
        verify(entities.set(delayId, "delay", 25));
        verify(entities.set(delayId, "delayUnit", "ms"));
        eqId = entities.child(stateId, "equalizer");
        verify(entities.set(eqId, "eqBankServerId", bankServer));
        verify(entities.set(eqId, "show", true));
        filterIds = entities.addFilters(eqId, [
            { freq: 100, gain: 3, quality: 1, type: 0, slope: 0, visible: true, label: "1" },
            { freq: 1000.4, gain: -3, quality: 1, type: 0, slope: 0, visible: true, label: "2" },
            { freq: 8000, gain: 4, quality: 2, type: 0, slope: 0, visible: true, label: "3" }
        ]);
        screen = make(stage.width, stage.height);
    }

    function make(w, h) {
        var component = Qt.createComponent("qrc:/OperatePeqScreen.qml");
        verify(component.status === Component.Ready, component.errorString());
        var s = component.createObject(stage.contentItem, { width: w, height: h });
        verify(s !== null);
        wait(20);
        return s;
    }

    function cleanup() {
        screen.destroy();
        screen = null;
        fixture.resetState(true);
        entities.removeAll();
        wait(0);
    }

    function mode(peq, geq, delay) {
        entities.set(stateId, "peqSelected", peq);
        entities.set(stateId, "geqSelected", geq);
        entities.set(stateId, "delaySelected", delay);
    }

    function test_visibility_data() {
        return [
            { tag: "PEQ", m: "peq", delay: true, content: true, view: true, delayView: true, plot: true, details: true, geq: false },
            { tag: "PEQ without delay", m: "peq", delay: false, content: true, view: true, delayView: false, plot: true, details: true, geq: false },
            { tag: "PEQ without content", m: "peq", delay: true, content: false, view: false, delayView: false, plot: false, details: true, geq: false },
            { tag: "GEQ", m: "geq", delay: true, content: true, view: true, delayView: true, plot: true, details: false, geq: true },
            { tag: "GEQ without content", m: "geq", delay: true, content: false, view: false, delayView: false, plot: false, details: false, geq: false },
            { tag: "DELAY", m: "delay", delay: true, content: true, view: true, delayView: true, plot: false, details: false, geq: false },
            { tag: "DELAY, feature off", m: "delay", delay: false, content: true, view: true, delayView: false, plot: false, details: false, geq: false }
        ];
    }
    function test_visibility(data) {
        mode(data.m === "peq", data.m === "geq", data.m === "delay");
        entities.set(stateId, "delayActive", data.delay);
        entities.set(stateId, "showContent", data.content);
        compare(screen.test_screenReady, data.content);
        var view = null;
        (function walk(o) {
            if (o.vuStateId !== undefined && !view)
                view = o;
            for (var i = 0; i < o.children.length; ++i)
                walk(o.children[i]);
        })(screen);
        compare(view.visible, data.view, "audio view");
        compare(H.item(testCase, screen, "delay").parent.visible, data.delayView, "delay section");
        var plot = findChild(screen, "bodeplot");
        compare(plot.visible, data.plot, "plot");
        compare(findChild(screen, "geqControls").visible, data.geq, "GEQ controls");
        compare(screenDetailsVisible(), data.details, "filter details");
        if (data.m === "geq") {
            compare(plot.yMinimum, -35);
            compare(plot.yMaximum, 35);
            compare(findChild(plot, "curve").enabled, false);
            compare(findChild(plot, "curve").hidePoints, true);
        } else if (data.m === "peq") {
            compare(plot.yMinimum, -18);
            compare(plot.yMaximum, 18);
            compare(findChild(plot, "curve").enabled, true);
        }
        compare([plot.xMinimum, plot.xMaximum], [20, 20000]);
    }

    function screenDetailsVisible() {
        for (var i = 0; i < screen.children.length; ++i) {
            if (screen.children[i].equalizerId !== undefined && screen.children[i].supportsAllPass !== undefined)
                return screen.children[i].visible;
        }
        return false;
    }

    function handle() {
        return findChild(screen, "delayHandle");
    }

    function test_handleFollowsTheDelay() {
        var track = findChild(screen, "delayTrack");
        var free = track.width - handle().width;
        verify(free > 0);
        compare(handle().x, 25 * free / 100);
        entities.set(delayId, "delay", 100);
        compare(handle().x, free);
        entities.set(delayId, "delayMaxValue", 0);
        compare(handle().x, 0, "no scale: the handle rests at 0");
    }

    function test_dragToTheEnds() {
        var track = findChild(screen, "delayTrack");
        var h = handle();
        var start = h.mapToItem(stage.contentItem, h.width / 2, h.height / 2);
        var right = track.mapToItem(stage.contentItem, track.width + 50, h.height / 2);
        mousePress(stage.contentItem, start.x, start.y);
        for (var i = 1; i <= 10; ++i)
            mouseMove(stage.contentItem, start.x + (right.x - start.x) * i / 10, start.y, 5);
        mouseRelease(stage.contentItem, right.x, start.y);
        var sent = fixture.actions().filter(function(a) { return a.name === "userActions.SetDelay"; });
        verify(sent.length > 1, "one call per movement");
        compare(String(sent[0].args[0]), delayServer);
        compare(sent[sent.length - 1].args[1], 100, "the right end sends the maximum");
        fixture.clearActions();
        var now = h.mapToItem(stage.contentItem, h.width / 2, h.height / 2);
        var left = track.mapToItem(stage.contentItem, -50, h.height / 2);
        mousePress(stage.contentItem, now.x, now.y);
        for (i = 1; i <= 10; ++i)
            mouseMove(stage.contentItem, now.x + (left.x - now.x) * i / 10, now.y, 5);
        mouseRelease(stage.contentItem, left.x, now.y);
        sent = fixture.actions();
        compare(sent[sent.length - 1].args[1], 0, "the left end sends 0");
        sent.forEach(function(a) { verify(a.args[1] >= 0 && a.args[1] <= 100, "within 0..maximum"); });
        compare(handle().x, 25 * (track.width - h.width) / 100, "back on the model's value once let go");
    }

    function test_hoverSendsNothing() {
        verify(theme.hoverEnabled, "the handle's area hovers");
        var h = handle();
        var p = h.mapToItem(stage.contentItem, 2, h.height / 2);
        mouseMove(stage.contentItem, p.x - 20, p.y);
        for (var i = 0; i < 6; ++i)
            mouseMove(stage.contentItem, p.x + 4 * i, p.y, 5);
        compare(H.names(), []);
    }

    function test_zeroMaximumSendsNothing() {
        entities.set(delayId, "delayMaxValue", 0);
        var h = handle();
        var p = h.mapToItem(stage.contentItem, h.width / 2, h.height / 2);
        mousePress(stage.contentItem, p.x, p.y);
        for (var i = 1; i <= 6; ++i)
            mouseMove(stage.contentItem, p.x + 20 * i, p.y, 5);
        mouseRelease(stage.contentItem, p.x + 120, p.y);
        compare(H.names(), []);
    }

    function test_delayCells() {
        var spin = H.item(testCase, screen, "delay/delay");
        compare(spin.valueIn, 25);
        compare(spin.toIn, 100);
        compare(spin.suffix, "ms");
        mouseClick(findChild(screen, "unit_ms"));
        mouseClick(findChild(screen, "unit_ft"));
        mouseClick(H.item(testCase, screen, "delay/bypass"));
        mouseClick(H.item(testCase, screen, "delay/bypass"));
        compare(H.names(), ["userActions.SetDelayUnit", "userActions.SetDelayUnit", "userActions.SetDelayBypass",
                            "userActions.SetDelayBypass"]);
        var all = fixture.actions();
        compare([all[0].args[1], all[1].args[1], all[2].args[1], all[3].args[1]], ["ms", "ft", true, true]);
    }

    function test_geqBands() {
        mode(false, true, false);
        wait(20);
        var band = H.item(testCase, screen, "geq_1");
        var controls = findChild(screen, "geqControls");
        compare(band.width, (controls.width - theme.dp(20)) / 31);
        verify(H.visibleTexts(band).indexOf("1000") >= 0, "rounded frequency");
        compare(H.item(testCase, band, "bypass").label, band.width > theme.dp(56) ? "BYPASS" : "B");
        mouseClick(H.item(testCase, band, "bypass"));
        mouseClick(H.item(testCase, screen, "geqBypassAll"));
        compare(H.names(), ["userActions.SetGeqFilterPointBypass", "userActions.SetEqBypass"]);
        compare(String(H.lastArgs()[0]), bankServer);
        compare(H.lastArgs()[1], true, "the negation of the bank's bypass");
        entities.set(eqId, "show", false);
        compare(fixture.find(screen, "geq_0"), null, "no bands while the bank is not shown");
    }

    function test_bandOfExactlyFiftySix() {
        screen.destroy();
        entities.set(stateId, "peqSelected", false);
        entities.set(stateId, "geqSelected", true);
        // Find the width at which a band is exactly dp(56) wide.
        screen = make(stage.width, stage.height);
        var controls = findChild(screen, "geqControls");
        var extra = screen.width - controls.width;
        screen.width = extra + 31 * theme.dp(56) + theme.dp(20);
        wait(20);
        var band = H.item(testCase, screen, "geq_0");
        compare(band.width, theme.dp(56));
        compare(H.item(testCase, band, "bypass").label, "B");
        screen.width = extra + 31 * theme.dp(57) + theme.dp(20);
        compare(H.item(testCase, band, "bypass").label, "BYPASS");
    }

    function test_flatten_data() {
        return [
            { tag: "no", answer: "no", names: [] },
            { tag: "yes", answer: "yes", names: ["userActions.ResetEq"] }
        ];
    }
    function test_flatten(data) {
        mode(false, true, false);
        wait(20);
        mouseClick(H.item(testCase, screen, "geqFlattenAll"));
        tryVerify(function() { return H.openDialog(stage) !== null; });
        verify(H.visibleTexts(H.openDialog(stage)).indexOf("Do you want to flatten the GEQ?") >= 0);
        H.answer(testCase, stage, data.answer);
        compare(H.names(), data.names);
    }

    function test_curvePoints() {
        var curve = findChild(screen, "curve");
        compare(curve.filterPointModels.length, 0, "empty until the first refresh");
        entities.refresh(eqId);
        tryVerify(function() { return curve.filterPointModels.length === 3; }, 2000, "points after the refresh");
        entities.set(eqId, "selectedEqualizerFilterId", filterIds[0]);
        verify(curve.filterPointModels[0].selected, "selection from the model");
        var p0 = curve.filterPointModels[0].point;
        mouseClick(curve, curve.width * p0.x, curve.height * p0.y);
        compare(H.names(), [], "the selected point again sends nothing");
        var p1 = curve.filterPointModels[1].point;
        var x = curve.width * p1.x, y = curve.height * p1.y;
        mousePress(curve, x, y);
        compare(curve.pressed, true);
        mouseMove(curve, x + 10, y - 5);
        mouseMove(curve, x + 20, y - 10);
        var before = curve.filterPointModels[2].point;
        entities.set(filterIds[2], "freq", 200);
        entities.refresh(eqId);
        wait(50);
        compare(curve.filterPointModels[2].point, before, "a refresh while a point is held is ignored");
        mouseRelease(curve, x + 20, y - 10);
        var names = H.names();
        compare(names[0], "userActions.SelectEqFilterPoint");
        verify(names.filter(function(n) { return n === "userActions.SetEqFilter"; }).length >= 1);
        var change = fixture.actions().filter(function(a) { return a.name === "userActions.SetEqFilter"; })[0];
        compare(change.args.length, 4);
    }
}
