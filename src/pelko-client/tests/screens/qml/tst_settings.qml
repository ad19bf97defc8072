import QtQuick 2.9
import QtTest 1.2
import Pelko.Enums 1.0
import "ScreenHelpers.js" as H

// The settings panel beside the file menu: marks follow the state and the theme only,
// clicks request, zoom rebuilds the bar.
TestCase {
    id: testCase
    name: "Settings"
    when: windowShown

    property var win: null
    readonly property string settingId: "{5b0e8a52-3c1f-4a55-9d7e-2f7f5c0c1a01}"

    function init() {
        fixture.resetState(true);
        fixture.setState("systemSettingServerId", settingId);
        fixture.setState("tempUnit", "C");
        fixture.setState("tempMinValue", -10);
        fixture.setState("tempMaxValue", 50);
        fixture.setState("temp", 20);
        fixture.setState("defaultDelayUnit", "ms");
        theme.setDpZoomFactor(0);
        win = H.createMainWindow(testCase);
        openSettings();
        fixture.clearActions();
    }

    function cleanup() {
        theme.setDpZoomFactor(0);
        win.destroy();
        win = null;
        wait(0);
    }

    function el(key) { return H.item(testCase, win, key); }

    function openSettings() {
        mouseClick(el("file"));
        tryCompare(el("fileMenu"), "opened", true);
        mouseClick(el("settings"));
        verify(el("settingsPanel").visible);
        waitForRendering(win.contentItem);
    }

    function marks(keys) {
        var marked = [];
        for (var i = 0; i < keys.length; ++i) {
            if (el(keys[i]).selected)
                marked.push(keys[i]);
        }
        return marked;
    }

    readonly property var unitKeys: ["temperatureunit_edit_c", "temperatureunit_edit_f"]
    readonly property var delayKeys: ["defaultdelayunit_edit_m", "defaultdelayunit_edit_ft", "defaultdelayunit_edit_ms"]
    readonly property var zoomKeys: ["zoom_edit_auto", "zoom_edit_75", "zoom_edit_100", "zoom_edit_125"]

    function test_unitMarksMoveOnlyWithTheModel() {
        compare(marks(unitKeys), ["temperatureunit_edit_c"]);
        compare(el("temperature_edit").suffix, "\u2103");
        mouseClick(el("temperatureunit_edit_f"));
        compare(H.names(), ["userActions.SetTemperatureUnit"]);
        compare(H.lastArgs()[1], "F");
        compare(String(H.lastArgs()[0]), settingId);
        compare(marks(unitKeys), ["temperatureunit_edit_c"], "not before the server's change");
        fixture.setState("tempUnit", "F");
        fixture.setState("temp", 68);
        fixture.setState("tempMaxValue", 122);
        compare(marks(unitKeys), ["temperatureunit_edit_f"]);
        compare(el("temperature_edit").suffix, "\u2109");
        compare(el("temperature_edit").valueIn, 68);
        compare(el("temperature_edit").toIn, 122);
        fixture.setState("tempUnit", "");
        compare(el("temperature_edit").suffix, "\u2103");
    }

    function test_delayUnits_data() {
        return [
            { tag: "m", unit: "m", marked: ["defaultdelayunit_edit_m"] },
            { tag: "ft", unit: "ft", marked: ["defaultdelayunit_edit_ft"] },
            { tag: "ms", unit: "ms", marked: ["defaultdelayunit_edit_ms"] },
            { tag: "samples", unit: "smp", marked: [] }
        ];
    }
    function test_delayUnits(data) {
        fixture.setState("defaultDelayUnit", data.unit);
        compare(marks(delayKeys), data.marked);
        mouseClick(el("defaultdelayunit_edit_ft"));
        compare(H.names(), ["userActions.SetDefaultDelayUnit"]);
        compare(H.lastArgs()[1], "ft");
        compare(marks(delayKeys), data.marked);
    }

    function test_markedButtonLooksSelected() {
        var ms = el("defaultdelayunit_edit_ms");
        var m = el("defaultdelayunit_edit_m");
        var image = grabImage(win.overlay);
        var pm = m.mapToItem(win.overlay, m.width / 2, 3);
        var pms = ms.mapToItem(win.overlay, ms.width / 2, 3);
        verify(!Qt.colorEqual(image.pixel(pm.x, pm.y), image.pixel(pms.x, pms.y)), "marked differs");
    }

    function test_temperatureIsSentWhenTheEditEnds() {
        var box = el("temperature_edit");
        compare(box.confirmMode, true);
        compare(box.valueIn, 20);
        compare(box.fromIn, -10);
        compare(box.toIn, 50);
        mouseClick(box, box.width / 3, box.height / 2);
        keySequence(StandardKey.SelectAll);
        keyClick(Qt.Key_2);
        keyClick(Qt.Key_5);
        compare(H.names(), [], "typing alone sends nothing");
        keyClick(Qt.Key_Return);
        compare(H.names(), ["userActions.SetTemperature"]);
        compare(String(H.lastArgs()[0]), settingId);
        compare(H.lastArgs()[1], 25);
        keyClick(Qt.Key_Return);
        compare(H.names().length, 1, "the same value again is not sent");
    }

    // "20 ℃" as drawn: its last light column stands clear of the + button, on both units.
    function test_temperatureStandsClearOfThePlusButton_data() {
        return [ { tag: "celsius", unit: "C" }, { tag: "fahrenheit", unit: "F" } ];
    }
    function test_temperatureStandsClearOfThePlusButton(data) {
        fixture.setState("tempUnit", data.unit);
        var box = el("temperature_edit");
        var spin = null;
        for (var i = 0; i < box.children.length; ++i) {
            if (box.children[i].up !== undefined)
                spin = box.children[i];
        }
        verify(spin !== null);
        var plus = spin.up.indicator;
        waitForRendering(win.contentItem);
        var image = grabImage(win.overlay);
        var lastLit = -1;
        for (var x = spin.width / 2; x < plus.x; ++x) {
            for (var y = spin.height / 2 - 5; y <= spin.height / 2 + 5; ++y) {
                var p = spin.mapToItem(win.overlay, x, y);
                var c = image.pixel(p.x, p.y);
                if ((c.r + c.g + c.b) / 3 > 0.5)
                    lastLit = x;
            }
        }
        verify(lastLit > spin.width / 2, "no unit drawn");
        verify(plus.x - lastLit >= 3, "the unit ends at " + lastLit + ", the + button starts at " + plus.x);
    }

    function test_zoomAutoMarkedAtStart() {
        compare(marks(zoomKeys), ["zoom_edit_auto"]);
    }

    function test_zoomSameFactorTwiceRebuildsOnce() {
        var loader = el("appBarLoader");
        var bar = loader.item;
        mouseClick(el("zoom_edit_100"));
        wait(0); // the old bar goes at the next turn of the event loop
        verify(loader.item !== bar, "rebuilt");
        verify(!el("fileMenu").visible, "the menu went with the old bar");
        bar = loader.item;
        openSettings();
        fixture.clearActions(); // the menu asks what undo and redo would do as it opens
        compare(marks(zoomKeys), ["zoom_edit_100"]);
        mouseClick(el("zoom_edit_100"));
        verify(loader.item === bar, "not rebuilt");
        verify(el("fileMenu").visible);
        compare(H.names(), []);
    }

    function test_zoomLarge() {
        var loader = el("appBarLoader");
        var bar = loader.item;
        mouseClick(el("zoom_edit_125"));
        wait(0);
        verify(loader.item !== bar);
        compare(theme.dp(256), 320);
        compare(win.width, 1280);
        verify(!el("fileMenu").visible);
        openSettings();
        compare(marks(zoomKeys), ["zoom_edit_125"]);
        compare(el("fileMenu").width, 960);
        mouseClick(el("zoom_edit_auto"));
        compare(theme.dpZoomFactor, 0);
        compare(win.width, 1024);
    }
}
