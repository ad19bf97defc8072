import QtQuick 2.9
import QtQuick.Window 2.2
import QtTest 1.2
import "ScreenHelpers.js" as H

// The rack screen in a window of its own over a rack of eight slots, three amplifier types
// and one found device: slot geometry, the template columns, and drops made with the mouse.
TestCase {
    id: testCase
    name: "RackScreen"
    when: windowShown

    property var screen: null
    property var slotIds: []
    property var typeIds: ({})
    property string foundId: ""
    readonly property string amp2: "{6f1c1c1e-0000-4000-8000-000000000002}"
    readonly property string amp6: "{6f1c1c1e-0000-4000-8000-000000000006}"

    Window {
        id: stage
        width: 1400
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
        typeIds = {
            tb: entities.amplifierType("TB-110"),
            ta: entities.amplifierType("TA-120"),
            tc: entities.amplifierType("TC-210")
        };
        var slots = [];
        for (var i = 0; i < 8; ++i)
            slots.push({ state: 0 });
        // Slot 2 holds a template, slot 6 a found device.
        slots[1] = { state: 1, amplifierId: amp2, typeId: typeIds.tb, deviceName: "Left <b>hang</b>" };
        slots[5] = { state: 2, amplifierId: amp6, typeId: typeIds.ta, deviceName: "Sub", discovered: true };
        slotIds = entities.rackSlots(slots);
        entities.screenState("RackScreenState");
        foundId = entities.foundDevice({ deviceName: "Found one", typeId: typeIds.ta, serialNumber: "SN-F1",
                                         visible: true });
        var component = Qt.createComponent("qrc:/RackScreen.qml");
        verify(component.status === Component.Ready, component.errorString());
        screen = component.createObject(stage.contentItem, { width: stage.width, height: stage.height });
        verify(screen !== null);
        // The pane's column lays its slots out on the next polish.
        tryVerify(function() { return slotItem(8).y > 0; }, 2000, "slots laid out");
    }

    function cleanup() {
        mouseRelease(stage.contentItem);
        screen.destroy();
        screen = null;
        entities.removeAll();
        wait(0);
    }

    function slotItem(n) {
        return H.item(testCase, screen, "rackView/amplifier_" + n);
    }

    function shownTemplates(key) {
        var column = H.item(testCase, screen, key);
        var models = [];
        for (var i = 0; i < column.children.length; ++i) {
            var tile = column.children[i];
            if (tile.visible && tile.deviceModel !== undefined)
                models.push(tile.deviceModel);
        }
        return models;
    }

    function templateTile(model) {
        var columns = ["template_amplifiers_tb", "template_amplifiers_ta"];
        for (var c = 0; c < columns.length; ++c) {
            var column = H.item(testCase, screen, columns[c]);
            for (var i = 0; i < column.children.length; ++i) {
                if (column.children[i].deviceModel === model)
                    return column.children[i];
            }
        }
        return null;
    }

    function foundTile() {
        var flow = H.item(testCase, screen, "discovered_amplifiers");
        for (var i = 0; i < flow.children.length; ++i) {
            if (flow.children[i].discoveredDeviceId !== undefined)
                return flow.children[i];
        }
        return null;
    }

    function windowPoint(item, x, y) {
        return item.mapToItem(stage.contentItem, x, y);
    }

    function pixelAt(item, x, y) {
        var p = windowPoint(item, x, y);
        return grabImage(stage.contentItem).pixel(p.x, p.y);
    }

    // Press at (fx, fy) of from, move in steps to (tx, ty) of to; the caller releases.
    function dragTo(from, fx, fy, to, tx, ty) {
        var a = windowPoint(from, fx, fy);
        var b = windowPoint(to, tx, ty);
        mousePress(stage.contentItem, a.x, a.y);
        var steps = 12;
        for (var i = 1; i <= steps; ++i)
            mouseMove(stage.contentItem, a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps, 5);
        wait(20);
        return b;
    }

    function drop(at) {
        mouseRelease(stage.contentItem, at.x, at.y);
        wait(0);
    }

    // A name with descenders over the model: two lines of text with a gap, inside the tile.
    function test_nameAndModelStandApart() {
        entities.set(slotIds[5], "deviceName", "Stage gjpqy");
        var tile = slotItem(6);
        var name = H.item(testCase, tile, "name");
        var model = H.item(testCase, tile, "model");
        compare(name.text, "Stage gjpqy");
        compare(model.text, "TA-120");
        H.expectNameOverModel(testCase, stage.contentItem, tile, name, model, theme.amplifierTile.size.height);
    }

    function test_slotKeysAndSectionGaps() {
        var tileHeight = theme.amplifierTile.size.height;
        var gap = theme.rackView.spacingBetweenRacks;
        verify(gap > 0);
        for (var n = 1; n <= 8; ++n) {
            var s = slotItem(n);
            compare(s.test_slotIndex, n);
            compare(s.height, tileHeight + (n % 4 === 0 ? gap : 0), "height of slot " + n);
            if (n > 1) {
                var above = slotItem(n - 1);
                var top = s.mapToItem(screen, 0, 0).y;
                var aboveTop = above.mapToItem(screen, 0, 0).y;
                compare(top - aboveTop, above.height + theme.rackView.spacingBetweenSlots, "step to slot " + n);
            }
        }
        compare(slotItem(1).mapToItem(screen, 0, 0).y, theme.rackView.spacingBeforeFirstRack);
        compare([slotItem(1).test_isEmptySlot, slotItem(2).test_isTemplateInSlot, slotItem(6).test_isDeviceInSlot], [1, 1, 1]);
        compare(H.item(testCase, slotItem(2), "name").text, "Left <b>hang</b>");
        compare(H.item(testCase, slotItem(2), "name").textFormat, Text.PlainText);
        compare(H.item(testCase, slotItem(2), "model").text, "TB-110");
        compare(H.item(testCase, slotItem(2), "state").key, "device_template");
        compare(H.item(testCase, slotItem(6), "state").key, "device_offline");
        compare(findChild(slotItem(2), "findIcon").visible, false, "a template has no find icon");
        compare(findChild(slotItem(6), "findIcon").visible, true);
    }

    function test_templateColumnsBySeries() {
        compare(shownTemplates("template_amplifiers_tb"), ["TB-110"]);
        compare(shownTemplates("template_amplifiers_ta"), ["TA-120"]);
        var texts = H.visibleTexts(screen);
        verify(texts.indexOf("Offline Amplifier Device List") >= 0);
        verify(texts.indexOf("Amplifiers found via USB / Network") >= 0);
        verify(texts.indexOf("TC-210") < 0, "TC-210 in neither column");
        compare(H.item(testCase, slotItem(1), "name").visible, false, "an empty slot has no tile");
        verify(texts.indexOf("Drag your amplifier onto the rack") >= 0);
    }

    // Pressed near its right edge, the template's face hangs left of the pointer, so the
    // frame of the slot under the pointer stays in sight.
    function test_templateDropOnEmptySlot() {
        var tile = templateTile("TB-110");
        var target = slotItem(3);
        var frame = findChild(target, "emptySlotFrame");
        verify(Qt.colorEqual(frame.color, theme.amplifierTile.emptySlot.backgroundColor));
        var at = dragTo(tile, tile.width - 6, 20, target, 10, 20);
        tryVerify(function() { return Qt.colorEqual(frame.color, theme.hoverColor); }, 1000, "frame lights while over it");
        waitForRendering(stage.contentItem);
        verify(Qt.colorEqual(pixelAt(target, 200, 5), theme.hoverColor), "hover pixel " + pixelAt(target, 200, 5));
        compare(fixture.actionNames(), []);
        drop(at);
        compare(H.names(), ["userActions.DropAmplifierTypeIntoRackSlot"]);
        compare(String(H.lastArgs()[0]), typeIds.tb);
        compare(H.lastArgs()[1], 3);
        verify(Qt.colorEqual(frame.color, theme.amplifierTile.emptySlot.backgroundColor));
    }

    function test_foundDeviceDropIdentifiesOffFirst() {
        var tile = foundTile();
        verify(tile !== null && tile.visible);
        drop(dragTo(tile, 20, 20, slotItem(7), 20, 20));
        compare(H.names(), ["userActions.IdentifyDiscoveredDevice", "userActions.DropDiscoveredDeviceIntoRackSlot"]);
        var all = fixture.actions();
        compare(String(all[0].args[0]), foundId);
        compare(all[0].args[1], false);
        compare(String(all[1].args[0]), foundId);
        compare(all[1].args[1], 7);
    }

    function test_slotTileMoves_data() {
        return [
            { tag: "onto an empty slot", target: 5, names: ["userActions.DropAmplifierIntoRackSlot"], args: [5] },
            { tag: "onto an occupied slot", target: 6, names: ["userActions.DropAmplifierIntoRackSlot"], args: [6] },
            { tag: "within itself", target: 2, names: [], args: [] },
            { tag: "outside every slot", target: 0, names: [], args: [] }
        ];
    }
    function test_slotTileMoves(data) {
        var source = slotItem(2);
        var visual = findChild(source, "amplifierVisual");
        var to = data.target > 0 ? slotItem(data.target) : H.item(testCase, screen, "discovered_amplifiers");
        var at = dragTo(source, 100, 20, to, 150, data.target > 0 ? 28 : 60);
        compare(visual.parent, screen, "the dragged tile hangs from the screen");
        drop(at);
        compare(H.names(), data.names);
        if (data.names.length) {
            compare(String(H.lastArgs()[0]), amp2);
            compare(H.lastArgs()[1], data.args[0]);
        }
        tryCompare(visual, "parent", source);
        compare(visual.mapToItem(source, 0, 0).y, 0, "back in its slot");
    }

    function test_deleteAndFindOffline() {
        mouseClick(H.item(testCase, slotItem(2), "delete"));
        compare(H.names(), ["userActions.DeleteAmplifierFromRackSlot"]);
        compare(String(H.lastArgs()[0]), amp2);
    }

    function test_online() {
        fixture.setState("online", true);
        for (var n = 1; n <= 8; ++n) {
            var s = slotItem(n);
            compare(findChild(s, "emptySlotFrame").visible, false, "blank empty slot " + n);
            compare(H.item(testCase, s, "dragHandle").visible, false, "no handle " + n);
            compare(H.item(testCase, s, "delete").visible, false, "no delete " + n);
        }
        var visual = findChild(slotItem(2), "amplifierVisual");
        drop(dragTo(slotItem(2), 100, 20, slotItem(5), 100, 20));
        compare(visual.parent, slotItem(2), "no drag");
        drop(dragTo(templateTile("TB-110"), 100, 20, slotItem(3), 100, 20));
        compare(H.names(), []);

        var find = findChild(slotItem(6), "findIcon");
        verify(find.visible);
        mouseClick(find);
        compare(H.names(), ["userActions.IdentifyAmplifierInRack"]);
        compare(String(H.lastArgs()[0]), amp6);
        compare(H.lastArgs()[1], true);
        entities.set(slotIds[5], "identificationActive", true);
        mouseClick(find);
        compare(H.lastArgs()[1], false, "asks for the opposite of what the model shows");
        verify(foundTile().showIdentify);
    }

    // An amplifier whose port the user may not open: its tile says so and is not placed.
    function test_foundPortClosedToTheUserOnlySaysSo() {
        entities.set(foundId, "visible", false);
        var closedId = entities.foundDevice({ deviceName: "No access to /dev/ttyUSB0", serialNumber: "",
                                              visible: true });
        var tile = null;
        tryVerify(function() {
            var flow = H.item(testCase, screen, "discovered_amplifiers");
            for (var i = 0; i < flow.children.length; ++i) {
                if (String(flow.children[i].discoveredDeviceId) === closedId)
                    tile = flow.children[i];
            }
            return tile !== null && tile.visible;
        }, 2000, "the closed port's tile");
        compare(H.item(testCase, tile, "name").text, "No access to /dev/ttyUSB0");
        compare(tile.dragAndDropEnabled, false);
        compare(findChild(tile, "identifyIcon").visible, false);
        drop(dragTo(tile, 20, 20, slotItem(7), 20, 20));
        compare(H.names(), []);
    }

    function test_foundDeviceIdentifyAndFlash() {
        var tile = foundTile();
        mouseClick(findChild(tile, "identifyIcon"));
        compare(H.names(), ["userActions.IdentifyDiscoveredDevice"]);
        compare(H.lastArgs()[1], true);
        entities.set(foundId, "identificationActive", true);
        compare(findChild(tile, "flashOverlay").visible, true);
        entities.set(foundId, "visible", false);
        compare(tile.visible, false, "a device already in the rack is not offered");
    }
}
