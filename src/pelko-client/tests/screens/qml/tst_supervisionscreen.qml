import QtQuick 2.9
import QtQuick.Window 2.2
import QtTest 1.2
import "ScreenHelpers.js" as H

// The supervision screen in a window of its own over eight slots: rows level with their
// tiles, bridged and empty slots, the protect lamp and the channel lines fed by real details.
TestCase {
    id: testCase
    name: "SupervisionScreen"
    when: windowShown

    property var screen: null
    property var slotIds: []
    property string detail1: ""
    property string channel1A: ""
    property string channel1B: ""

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
        detail1 = entities.create("SupervisionAmplifierDetail", { protectFlag: true, preset: "U7" });
        channel1A = entities.create("SupervisionAmplifierChannelDetail", {
            inputRouting: "A", gain: -12.5, peqActive: true, mute: true, openFlag: true,
            impedanceValid: true, impedance: 8, inputVU: 0, outputVU: -10 });
        channel1B = entities.create("SupervisionAmplifierChannelDetail", { inputRouting: "B", gain: -80 });
        var slots = [];
        for (var i = 0; i < 8; ++i)
            slots.push({ state: 2, deviceName: "Amp " + (i + 1) });
        slots[0] = { state: 2, deviceName: "Amp 1", supervisionDetailsId: detail1,
                     supervisionChannelADetailsId: channel1A, supervisionChannelBDetailsId: channel1B };
        slots[2] = { state: 2, deviceName: "Bridged", bridged: true };
        slots[4] = { state: 0 };
        slotIds = entities.rackSlots(slots);
        var component = Qt.createComponent("qrc:/SupervisionScreen.qml");
        verify(component.status === Component.Ready, component.errorString());
        screen = component.createObject(stage.contentItem, { width: stage.width, height: stage.height });
        verify(screen !== null);
        tryVerify(function() { return row(7).y > 0 && H.item(testCase, screen, "rackView/amplifier_8").y > 0; },
                  2000, "rows and tiles laid out");
    }

    function cleanup() {
        screen.destroy();
        screen = null;
        fixture.resetState(true);
        entities.removeAll();
        wait(0);
    }

    function row(i) {
        return H.item(testCase, screen, "supervisiontable/supervisionAmplifier_" + i);
    }

    function titlesOf(item) {
        var all = [];
        for (var i = 0; i < item.children.length; ++i) {
            if (item.children[i].objectName === "columnTitle")
                all.push(item.children[i]);
            all = all.concat(titlesOf(item.children[i]));
        }
        return all;
    }

    function windowY(item) {
        return item.mapToItem(stage.contentItem, 0, 0).y;
    }

    function test_rowsLevelWithTheirTiles() {
        for (var i = 0; i < 8; ++i) {
            var tile = H.item(testCase, screen, "rackView/amplifier_" + (i + 1));
            compare(windowY(row(i)), windowY(tile), "row " + i);
            compare(row(i).height, tile.height, "height of row " + i);
        }
        compare(row(3).height, theme.amplifierTile.size.height + theme.rackView.spacingBetweenRacks);
        compare(row(4).height, theme.amplifierTile.size.height, "an empty slot keeps its row");
        compare(H.item(testCase, row(4), "channelA").visible, false);
        compare(H.item(testCase, row(4), "protect").visible, false);
    }

    function test_channelLines_data() {
        var h = theme.amplifierTile.size.height;
        return [
            { tag: "two channels", i: 0, heightA: h / 2 - theme.dp(2), showB: true },
            { tag: "bridged", i: 2, heightA: h, showB: false }
        ];
    }
    function test_channelLines(data) {
        var a = H.item(testCase, row(data.i), "channelA");
        var b = H.item(testCase, row(data.i), "channelB");
        compare(a.visible, true);
        compare(a.height, data.heightA);
        compare(b.visible, data.showB);
        if (data.showB)
            compare(b.y - a.y, a.height + theme.dp(4));
        compare(H.item(testCase, row(data.i + 1), "channelB").visible, true, "the next row is unaffected");
    }

    function test_titlesAndTheirColumns() {
        var titles = titlesOf(screen);
        compare(titles.length, 17);
        compare(titles[0].text, "Protect");
        // The columns of numbers name their units.
        compare(titles[8].text, "Level\ndB");
        compare(titles[15].text, "Impedance\n\u03A9");
        compare(titles[16].text, "Speaker\nSetting");
        // Each title within its own column's width (its height, turned); a line's leading may
        // reach a pixel or two past a narrow column.
        for (var t = 0; t < titles.length; ++t)
            verify(titles[t].contentHeight <= titles[t].height + 2,
                   titles[t].text + ": " + titles[t].contentHeight + " > " + titles[t].height);
        // Turned titles stand over their columns, their left edges on the columns' left edges.
        fixture.setState("online", true);
        waitForRendering(stage.contentItem);
        var columns = [[4, "clip"], [9, "mute"], [12, "open"], [15, "impedance"], [16, "speakerSetting"]];
        for (var i = 0; i < columns.length; ++i) {
            var title = titles[columns[i][0]];
            var cell = H.item(testCase, row(0), columns[i][1]);
            var corner = title.mapToItem(stage.contentItem, 0, 0);
            compare(corner.x, cell.mapToItem(stage.contentItem, 0, 0).x, columns[i][1]);
            compare(corner.y, windowY(row(0)) - theme.margin, "on the line above the first row");
        }
    }

    function test_protectLamp_data() {
        return [
            { tag: "offline", online: false, standby: false, lit: false },
            { tag: "online", online: true, standby: false, lit: true },
            { tag: "online in standby", online: true, standby: true, lit: false }
        ];
    }
    function test_protectLamp(data) {
        fixture.setState("online", data.online);
        entities.set(slotIds[0], "standby", data.standby);
        compare(H.item(testCase, row(0), "protect").test_active, data.lit ? "true" : "false");
        compare(H.item(testCase, row(0), "preset").text, "U7");
        compare(H.item(testCase, row(1), "protect").test_active, "false", "no detail: dark");
        compare(H.item(testCase, row(1), "preset").text, "");
    }

    function test_linesShowTheDetails_data() {
        return [
            { tag: "offline in standby", online: false, standby: true, overlay: "offline" },
            { tag: "online in standby", online: true, standby: true, overlay: "standby" },
            { tag: "online", online: true, standby: false, overlay: "" }
        ];
    }
    function test_linesShowTheDetails(data) {
        fixture.setState("online", data.online);
        entities.set(slotIds[0], "standby", data.standby);
        var a = H.item(testCase, row(0), "channelA");
        var b = H.item(testCase, row(0), "channelB");
        compare(H.item(testCase, a, "inputRouting").text, "A");
        compare(H.item(testCase, a, "gain").text, "-12.5");
        compare(H.item(testCase, b, "gain").text, "-80");
        compare(H.item(testCase, a, "peqActive").test_active, "true");
        compare(H.item(testCase, a, "mute").test_active, "true");
        var overlays = H.visibleTexts(a).filter(function(t) { return t === "offline" || t === "standby"; });
        compare(overlays, data.overlay === "" ? [] : [data.overlay, data.overlay]);
        if (data.overlay === "") {
            compare(H.item(testCase, a, "open").test_active, "true");
            compare(H.item(testCase, a, "impValid").test_active, "false", "open leaves impValid dark");
            compare(H.item(testCase, a, "impedance").text, "8.0");
            compare(H.item(testCase, a, "inputVU").value, 0);
        }
    }

    function test_scrollsSideways() {
        var table = H.item(testCase, screen, "supervisiontable");
        screen.width = 700;
        verify(table.width > 700 - theme.rackView.width, "wider than its viewport");
        screen.width = stage.width;
        compare(table.width >= screen.width - theme.rackView.width, true, "at least the viewport's width");
    }
}
