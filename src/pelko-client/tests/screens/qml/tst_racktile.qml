import QtQuick 2.9
import QtQuick.Window 2.2
import QtTest 1.2
import "ScreenHelpers.js" as H

// The amplifier tile, its state icon, the supervision lamp and the rack view pane, each in a
// plain window: keys, texts, geometry, pixels, signals and drag and drop.
TestCase {
    id: testCase
    name: "RackTile"
    when: windowShown

    property var made: []
    property var drops: []

    // The test case itself is never shown: the parts go into a window of their own, on a
    // known backdrop, so that transparent faces can be told by pixel.
    Window {
        id: stage
        width: 640
        height: 480
        visible: true
        color: "#123456"

        DropArea {
            id: target
            x: 340; y: 300; width: 200; height: 100
            onDropped: testCase.drops.push(drop.source)
        }
    }

    function initTestCase() {
        stage.requestActivate();
        tryCompare(stage, "active", true);
    }

    function init() {
        fixture.resetState(true);
        drops = [];
    }

    function cleanup() {
        for (var i = 0; i < made.length; ++i) {
            if (made[i])
                made[i].destroy();
        }
        made = [];
        wait(0);
    }

    function make(file, properties) {
        var component = Qt.createComponent("qrc:/" + file);
        verify(component.status === Component.Ready, component.errorString());
        var object = component.createObject(stage.contentItem, properties || {});
        verify(object !== null, file);
        made.push(object);
        return object;
    }

    function tile(properties) {
        var t = make("AmplifierItem.qml", properties);
        return t;
    }

    // Grabs of the window's content: the item's own grab is offset by its position.
    function pixelAt(item, x, y) {
        var p = item.mapToItem(stage.contentItem, x, y);
        return grabImage(stage.contentItem).pixel(p.x, p.y);
    }

    function test_stateIconRule_data() {
        return [
            { tag: "defaults", t: false, d: false, o: false, key: "device" },
            { tag: "template", t: true, d: false, o: false, key: "device_template" },
            { tag: "template with both flags", t: true, d: true, o: true, key: "device_template" },
            { tag: "discovered online", t: false, d: true, o: true, key: "device_discovered" },
            { tag: "discovered offline", t: false, d: true, o: false, key: "device_offline" },
            { tag: "online without discovered", t: false, d: false, o: true, key: "device" }
        ];
    }
    function test_stateIconRule(data) {
        var icon = make("AmplifierStateIcon.qml", { isTemplate: data.t, isDiscovered: data.d, isOnline: data.o });
        compare(icon.key, data.key);
        compare(String(icon.source), "image://quibel/ui/icons/" + data.key + "_gray02_24x24");
        compare(icon.width, theme.dp(24));
    }

    function test_stateIconFollowsFlags() {
        var icon = make("AmplifierStateIcon.qml", {});
        icon.isDiscovered = true;
        compare(icon.key, "device_offline");
        icon.isOnline = true;
        compare(icon.key, "device_discovered");
        icon.isTemplate = true;
        compare(icon.key, "device_template");
    }

    function test_ledFace_data() {
        return [
            { tag: "dark red", active: false, green: false, face: "#123456", key: "false" },
            { tag: "dark green", active: false, green: true, face: "#123456", key: "false" },
            { tag: "lit red", active: true, green: false, face: "#cb2008", key: "true" },
            { tag: "lit green", active: true, green: true, face: "#52ad22", key: "true" }
        ];
    }
    function test_ledFace(data) {
        var row = Qt.createQmlObject("import QtQuick 2.9; Item { x: 10; y: 10; width: 100; height: 30 }", stage.contentItem);
        made.push(row);
        var led = Qt.createComponent("qrc:/SupervisionLed.qml").createObject(row, { active: data.active, green: data.green });
        verify(led !== null);
        compare(led.width, theme.dp(16));
        compare(led.height, 30);
        compare(led.test_active, data.key);
        verify(Qt.colorEqual(pixelAt(led, 8, 15), data.face), "face " + pixelAt(led, 8, 15));
        verify(Qt.colorEqual(pixelAt(led, 0, 15), "#000000"), "outline " + pixelAt(led, 0, 15));
        row.height = 40;
        compare(led.height, 40, "follows its parent's height");
        led.active = !data.active;
        compare(led.test_active, data.active ? "false" : "true");
    }

    function test_channelLabels_data() {
        return [
            { tag: "fallbacks", a: "", b: "", textA: "Ch.A", textB: "Ch.B" },
            { tag: "acronyms", a: "L", b: "<b>R</b>", textA: "L", textB: "<b>R</b>" }
        ];
    }
    function test_channelLabels(data) {
        var t = tile({ showChannels: true, channelAAcronym: data.a, channelBAcronym: data.b });
        compare(H.item(testCase, t, "channelAAcronym").text, data.textA);
        compare(H.item(testCase, t, "channelBAcronym").text, data.textB);
    }

    function test_channelIndicators_data() {
        var h = theme.amplifierTile.size.height;
        var b = theme.borderWidth;
        return [
            { tag: "two channels", bridged: false, heightA: h / 2, showB: true },
            { tag: "bridged", bridged: true, heightA: h - 2 * b, showB: false }
        ];
    }
    function test_channelIndicators(data) {
        var t = tile({ showChannels: true, isBridged: data.bridged, channelBErrorIndication: true });
        var a = findChild(t, "channelAIndicator");
        var b = findChild(t, "channelBIndicator");
        compare(a.visible, true);
        compare(a.height, data.heightA);
        compare(a.width, theme.amplifierTile.channelIndicatorWidth);
        var topRight = a.mapToItem(t, a.width, 0);
        compare(topRight.x, t.width - theme.borderWidth);
        compare(topRight.y, theme.borderWidth);
        compare(b.visible, data.showB);
        if (data.showB) {
            var p = b.mapToItem(t, 0, b.height);
            compare(p.y, theme.amplifierTile.size.height - theme.borderWidth);
            verify(Qt.colorEqual(pixelAt(t, t.width - 10, t.height - 5), "#cb2008"), "B shows its error");
        }
    }

    function test_sizeAndHiddenFace() {
        var t = tile({ spaceBeforeElement: true, hideContent: true, deviceName: "Amp <i>1</i>" });
        compare(t.width, theme.dp(256));
        compare(t.height, theme.dp(40) + theme.rackView.spacingBetweenRacks);
        compare(findChild(t, "visualContent").visible, false);
        verify(Qt.colorEqual(pixelAt(t, 100, 20), "#123456"), "nothing drawn");
        t.hideContent = false;
        compare(H.item(testCase, t, "name").text, "Amp <i>1</i>");
        compare(H.item(testCase, t, "name").textFormat, Text.PlainText);
        compare(H.item(testCase, t, "model").text, "", "no type: empty model");
        t.amplifierTypeId = "{6f1c1c1e-0000-4000-8000-000000000001}";
        compare(H.item(testCase, t, "model").text, "", "unknown type: empty model");
    }

    // The found devices' tiles too: a name with descenders stands clear of the model.
    function test_nameAndModelStandApart() {
        var t = tile({ deviceName: "Stage gjpqy", amplifierTypeId: entities.amplifierType("TA-120") });
        var name = H.item(testCase, t, "name");
        var model = H.item(testCase, t, "model");
        compare(name.text, "Stage gjpqy");
        compare(model.text, "TA-120");
        H.expectNameOverModel(testCase, stage.contentItem, t, name, model, theme.amplifierTile.size.height);
        entities.removeAll();
    }

    function test_selectionClicks_data() {
        return [
            { tag: "enabled", enabled: true, selected: false, emitted: [true, true] },
            { tag: "enabled and selected", enabled: true, selected: true, emitted: [false, false] },
            { tag: "disabled", enabled: false, selected: false, emitted: [] }
        ];
    }
    function test_selectionClicks(data) {
        var t = tile({ selectionEnabled: true, enabled: data.enabled, selected: data.selected, showIdentify: true });
        var emitted = [];
        var identified = 0;
        t.selectionChanged.connect(function(s) { emitted.push(s); });
        t.identify.connect(function() { identified++; });
        mouseClick(t, 100, 20);
        mouseClick(t, 100, 20);
        compare(emitted, data.emitted);
        compare(findChild(t, "selectedIndicator").visible, data.selected);
        mouseClick(findChild(t, "identifyIcon"));
        compare(identified, 1, "identify ignores the tile's enabled");
    }

    function test_flashHidesAtOnce() {
        var t = tile({ flash: true });
        var overlay = findChild(t, "flashOverlay");
        compare(overlay.visible, true);
        wait(100);
        t.flash = false;
        compare(overlay.visible, false);
    }

    function dragTile(t, steps, release) {
        var start = t.mapToItem(stage.contentItem, 100, 20);
        mousePress(stage.contentItem, start.x, start.y);
        // Aim at the middle: the face lags the pointer by the drag threshold.
        var dx = (target.x + target.width / 2 - start.x) / steps;
        var dy = (target.y + target.height / 2 - start.y) / steps;
        for (var i = 1; i <= steps; ++i)
            mouseMove(stage.contentItem, start.x + dx * i, start.y + dy * i);
        if (release)
            mouseRelease(stage.contentItem, start.x + dx * steps, start.y + dy * steps);
        return Qt.point(start.x + dx * steps, start.y + dy * steps);
    }

    function test_dragAndDrop_data() {
        return [
            { tag: "enabled", enabled: true, drops: 1 },
            { tag: "disabled", enabled: false, drops: 0 }
        ];
    }
    function test_dragAndDrop(data) {
        var t = tile({ x: 20, y: 20, dragAndDropEnabled: true, showDragHandle: true, enabled: data.enabled, dragParent: stage.contentItem });
        var face = findChild(t, "visualContent");
        var end = dragTile(t, 8, false);
        if (data.enabled)
            compare(face.parent, stage.contentItem, "moves above the host");
        else
            compare(face.parent, t);
        mouseRelease(stage.contentItem, end.x, end.y);
        compare(drops.length, data.drops);
        if (data.drops)
            compare(drops[0], t, "the tile is the drag source");
        compare(face.parent, t);
        compare(face.x, 0);
        compare(face.y, 0);
    }

    function test_destroyedMidDragDropsNothing() {
        var t = tile({ x: 20, y: 20, dragAndDropEnabled: true, dragParent: stage.contentItem });
        var end = dragTile(t, 8, false);
        made = [];
        // The drag's moves reach drop areas through the event queue.
        tryVerify(function() { return target.containsDrag; }, 2000, "over the drop area");
        t.destroy();
        wait(0);
        verify(!target.containsDrag, "the drag ended with the tile");
        mouseRelease(stage.contentItem, end.x, end.y);
        compare(drops.length, 0);
    }

    function test_rackViewPane() {
        var pane = Qt.createQmlObject("import QtQuick 2.9; import 'qrc:/'; RackViewPane { height: 400;"
                                      + " Rectangle { objectName: 'slot'; width: 256; height: 40; color: 'red' } }",
                                      stage.contentItem);
        made.push(pane);
        var slot = findChild(pane, "slot");
        compare(pane.width, theme.rackView.width);
        compare(pane.clip, true);
        compare(H.visibleTexts(pane), ["Racks"]);
        var p = slot.mapToItem(pane, 0, 0);
        compare(p.y, theme.rackView.spacingBeforeFirstRack);
        compare(p.x, (pane.width - slot.width) / 2);
        verify(Qt.colorEqual(pixelAt(pane, 2, 300), "#191919"), "pane background");
        var ruleY = theme.margin + theme.dp(32) - 1;
        verify(Qt.colorEqual(pixelAt(pane, pane.width / 2, ruleY), "#505050"), "rule " + pixelAt(pane, pane.width / 2, ruleY));
    }
}
