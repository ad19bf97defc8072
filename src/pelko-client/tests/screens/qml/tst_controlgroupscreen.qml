import QtQuick 2.9
import QtQuick.Window 2.2
import QtTest 1.2
import "ScreenHelpers.js" as H

// The control-group screen in a window of its own over four slots and a selected group:
// position buttons, feature toggles, colour swatches, channels, delete, and the online form.
TestCase {
    id: testCase
    name: "ControlGroupScreen"
    when: windowShown

    property var screen: null
    property var slotIds: []
    property string stateId: ""
    readonly property string chA1: "{6f1c1c1e-0000-4000-8000-0000000000a1}"
    readonly property string chB1: "{6f1c1c1e-0000-4000-8000-0000000000b1}"
    readonly property string chA2: "{6f1c1c1e-0000-4000-8000-0000000000a2}"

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
        // Slot 1: A selected, B available; slot 2 bridged, A available; slot 3 empty;
        // slot 4: A unavailable, B in neither named state.
        slotIds = entities.rackSlots([
            { state: 2, channelAId: chA1, channelBId: chB1, channelAGroupState: 3, channelBGroupState: 2 },
            { state: 1, bridged: true, channelAId: chA2, channelAGroupState: 2, channelBGroupState: 2 },
            { state: 0, channelAGroupState: 2, channelBGroupState: 2 },
            { state: 2, channelAGroupState: 1, channelBGroupState: 0 }
        ]);
        stateId = entities.screenState("ControlGroupScreenState", {
            controlGroupServerId: "{6f1c1c1e-0000-4000-8000-00000000c001}", showContent: true,
            isControlGroupUsed: true, label: "Front \"fill\"", index: 1, minTabIndex: 0, maxTabIndex: 2,
            geqSelectable: true, geqSelected: false, peqSelectable: true, peqSelected: true,
            delaySelectable: false, delaySelected: true, colorKey: "#191919" });
        entities.tabs(stateId, [{ tabId: "{6f1c1c1e-0000-4000-8000-00000000c001}", label: "Front" },
                                { tabId: "{6f1c1c1e-0000-4000-8000-00000000c002}", label: "Sub" }]);
        var component = Qt.createComponent("qrc:/ControlGroupScreen.qml");
        verify(component.status === Component.Ready, component.errorString());
        screen = component.createObject(stage.contentItem, { width: stage.width, height: stage.height });
        verify(screen !== null);
        tryVerify(function() { return channelButton("a", 4).parent.y > 0; }, 2000, "channel rows laid out");
    }

    function cleanup() {
        screen.destroy();
        screen = null;
        fixture.resetState(true);
        entities.removeAll();
        wait(0);
    }

    function el(key) {
        return H.item(testCase, screen, key);
    }

    function update(members) {
        for (var name in members)
            verify(entities.set(stateId, name, members[name]), name);
    }

    function channelButton(channel, slot) {
        var key = channel === "a" ? "test_channel_a_button_index" : "test_channel_b_button_index";
        var found = null;
        (function walk(item) {
            if (found)
                return;
            if (item[key] !== undefined && String(item[key]) === String(slot))
                found = item;
            for (var i = 0; i < item.children.length; ++i)
                walk(item.children[i]);
        })(screen);
        verify(found !== null, "channel " + channel + slot);
        return found;
    }

    function test_positionButtons_data() {
        return [
            { tag: "middle", index: 1, min: 0, max: 2, left: true, right: true },
            { tag: "first", index: 0, min: 0, max: 2, left: false, right: true },
            { tag: "last", index: 2, min: 0, max: 2, left: true, right: false },
            { tag: "single", index: 0, min: 0, max: 0, left: false, right: false }
        ];
    }
    function test_positionButtons(data) {
        update({ index: data.index, minTabIndex: data.min, maxTabIndex: data.max });
        var left = el("position_moveLeft");
        var right = el("position_moveRight");
        compare(left.enabled, data.left, "left");
        compare(right.enabled, data.right, "right");
        mouseClick(left);
        mouseClick(right);
        var sent = fixture.actions().map(function(a) { return a.args[0]; });
        var expected = [];
        if (data.left)
            expected.push(-1);
        if (data.right)
            expected.push(1);
        compare(sent, expected);
    }

    function test_featureToggles_data() {
        return [
            { tag: "off", key: "feature_geq_edit", selectable: true, selected: false, shown: false, enabled: true,
              name: "userActions.ChangeControlGroupGeqFeature", sends: true },
            { tag: "on", key: "feature_peq_edit", selectable: true, selected: true, shown: true, enabled: true,
              name: "userActions.ChangeControlGroupPeqFeature", sends: false },
            { tag: "not switchable", key: "feature_delay_edit", selectable: false, selected: true, shown: false, enabled: false,
              name: "", sends: false }
        ];
    }
    function test_featureToggles(data) {
        var toggle = el(data.key);
        compare(toggle.selected, data.shown);
        compare(toggle.enabled, data.enabled);
        mouseClick(toggle);
        mouseClick(toggle);
        if (data.name === "") {
            compare(H.names(), []);
            return;
        }
        compare(H.names(), [data.name, data.name], "the look follows the model only");
        compare(H.lastArgs(), [data.sends]);
    }

    function test_colourSwatches() {
        var cell = el("color_edit");
        var swatches = [];
        (function walk(item) {
            if (item.objectName === "swatch")
                swatches.push(item);
            for (var i = 0; i < item.children.length; ++i)
                walk(item.children[i]);
        })(cell);
        compare(swatches.length, 6);
        compare(swatches.map(function(s) { return String(s.color).toUpperCase(); }),
                ["#191919", "#A7092B", "#512A57", "#051B83", "#07589F", "#044958"]);
        var image = grabImage(stage.contentItem);
        var p = swatches[0].mapToItem(stage.contentItem, 0, 0);
        verify(Qt.colorEqual(image.pixel(p.x, p.y + swatches[0].height / 2), theme.accentColor1), "framed");
        verify(Qt.colorEqual(image.pixel(p.x + swatches[0].width / 2, p.y + swatches[0].height / 2), "#191919"), "fill");
        var q = swatches[1].mapToItem(stage.contentItem, 0, 0);
        verify(Qt.colorEqual(image.pixel(q.x, q.y + swatches[1].height / 2), theme.gray09), "not framed");
        mouseClick(swatches[0]);
        compare(H.names(), ["userActions.ChangeControlGroupColor"]);
        compare(H.lastArgs(), ["#191919"]);
        mouseClick(swatches[3]);
        compare(H.lastArgs(), ["#051B83"]);
    }

    function test_channelsOffline() {
        compare(channelButton("a", 1).selected, true);
        compare(channelButton("b", 1).visible, true);
        compare(channelButton("a", 2).height, theme.amplifierTile.size.height - 2 * theme.borderWidth, "bridged");
        compare(channelButton("b", 2).visible, false);
        compare(channelButton("a", 3).visible, false, "empty slot");
        compare(channelButton("a", 4).visible, false, "unavailable");
        mouseClick(channelButton("a", 1));
        mouseClick(channelButton("b", 1));
        mouseClick(channelButton("a", 2));
        mouseClick(channelButton("b", 4));
        var all = fixture.actions();
        compare(all.length, 3, "a channel in neither state sends nothing");
        compare([String(all[0].args[0]), all[0].args[1]], [chA1, false]);
        compare([String(all[1].args[0]), all[1].args[1]], [chB1, true]);
        compare([String(all[2].args[0]), all[2].args[1]], [chA2, true]);
        // Level with the tiles of the rack pane.
        for (var n = 1; n <= 4; ++n) {
            var tile = null;
            var tiles = H.item(testCase, screen, "rackView");
            (function walk(item) {
                if (item.test_slotIndex === n)
                    tile = item;
                for (var i = 0; i < item.children.length && !tile; ++i)
                    walk(item.children[i]);
            })(tiles);
            compare(channelButton("a", n).parent.mapToItem(stage.contentItem, 0, 0).y,
                    tile.mapToItem(stage.contentItem, 0, 0).y, "row " + n);
        }
    }

    function test_deleteAsksWithTheLabel_data() {
        return [
            { tag: "no", answer: "no", names: [] },
            { tag: "yes", answer: "yes", names: ["userActions.DeleteControlGroup"] }
        ];
    }
    function test_deleteAsksWithTheLabel(data) {
        mouseClick(el("deleteGroup"));
        tryVerify(function() { return H.openDialog(stage) !== null; });
        verify(H.visibleTexts(H.openDialog(stage)).indexOf("Do you want to delete the control group \"Front \"fill\"\"?") >= 0);
        H.answer(testCase, stage, data.answer);
        compare(H.names(), data.names);
    }

    function test_nameTyping() {
        update({ label: "" });
        mouseClick(el("label_edit"));
        keyClick(Qt.Key_A);
        keyClick(Qt.Key_B);
        compare(H.names(), ["userActions.ChangeControlGroupName", "userActions.ChangeControlGroupName"]);
        compare(H.lastArgs(), ["ab"]);
    }

    function test_online() {
        fixture.setState("online", true);
        compare(el("label_edit").visible, false);
        compare(el("label").visible, true);
        compare(el("label").text, "Front \"fill\"");
        compare(el("deleteGroup").visible, false);
        compare(el("addTab").visible, false);
        compare(channelButton("a", 1).visible, false);
        compare(findChild(channelButton("a", 1).parent, "channelAMark").visible, true);
        compare(findChild(channelButton("a", 1).parent, "channelBMark").visible, false, "available: no mark");
        mouseClick(el("feature_geq_edit"));
        mouseClick(el("position_moveLeft"));
        var cell = el("color_edit");
        mouseClick(cell, cell.cellStyle.defaultMargin + 2 + theme.dp(10), cell.cellStyle.defaultMargin + 2 + theme.dp(10));
        compare(H.names(), ["userActions.ChangeControlGroupGeqFeature", "userActions.SetControlGroupIndex",
                            "userActions.ChangeControlGroupColor"]);
    }

    function test_noGroupAndWarning() {
        update({ isControlGroupUsed: false });
        var warning = findChild(screen, "unusedWarning");
        verify(warning.visible);
        mouseClick(warning);
        tryVerify(function() { return H.openDialog(stage) !== null; });
        verify(H.visibleTexts(H.openDialog(stage)).indexOf("Control is inactive, because no amplifier channel is selected") >= 0);
        H.answer(testCase, stage, "ok");
        compare(H.names(), []);
        update({ showContent: false });
        verify(H.visibleTexts(screen).indexOf("No Control groups have been created") >= 0);
        compare(el("deleteGroup").visible, false);
    }

    function test_tabs() {
        mouseClick(el("addTab"));
        compare(H.names(), ["userActions.AddControlGroup"]);
    }
}
