import QtQuick 2.9
import QtQuick.Window 2.2
import QtTest 1.2
import "ScreenHelpers.js" as H

// The amplifier screen in a window of its own over a rack of four slots and an amplifier
// screen state: selection, the cells shown per mode, name typing, mode and firmware gestures.
TestCase {
    id: testCase
    name: "AmplifierScreen"
    when: windowShown

    property var screen: null
    property var slotIds: []
    property string typeId: ""
    property string stateId: ""
    readonly property string amp1: "{6f1c1c1e-0000-4000-8000-000000000001}"
    readonly property string amp3: "{6f1c1c1e-0000-4000-8000-000000000003}"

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
        typeId = entities.amplifierType("TA-120");
        slotIds = entities.rackSlots([
            { state: 2, amplifierId: amp1, typeId: typeId, deviceName: "Left", discovered: true },
            { state: 0, amplifierId: "{00000000-0000-0000-0000-000000000000}" },
            { state: 1, amplifierId: amp3, typeId: typeId, deviceName: "Right", bridged: true },
            { state: 0 }
        ]);
        stateId = entities.screenState("AmplifierScreenState", {
            amplifierServerId: amp1, showContent: true, deviceName: "Left", typeId: typeId,
            serialNumber: "SN-1", firmware: "2.1.0", presetSlot: "U3", presetTitle: "Club",
            firmwareUpdatePossible: true, firmwareUpdateMessageLog: "done", firmwareDirectory: "file:///tmp"
        });
        var component = Qt.createComponent("qrc:/AmplifierScreen.qml");
        verify(component.status === Component.Ready, component.errorString());
        screen = component.createObject(stage.contentItem, { width: stage.width, height: stage.height });
        verify(screen !== null);
        waitForRendering(stage.contentItem);
    }

    function cleanup() {
        var dialog = findChild(screen, "firmwareFileDialog");
        if (dialog && dialog.visible)
            dialog.visible = false;
        screen.destroy();
        screen = null;
        entities.removeAll();
        wait(0);
    }

    function update(members) {
        for (var name in members)
            verify(entities.set(stateId, name, members[name]), name);
    }

    // The tiles carry keys of their own ("name", "model"): cells are looked up outside the pane.
    function el(path) {
        if (path.indexOf("/") >= 0)
            return H.item(testCase, screen, path);
        var pane = H.item(testCase, screen, "rackView");
        var all = fixture.findAll(screen, path);
        for (var i = 0; i < all.length; ++i) {
            var p = all[i];
            while (p && p !== pane)
                p = p.parent;
            if (!p)
                return all[i];
        }
        fail("no cell " + path);
    }

    function test_readyAndTexts() {
        compare(screen.test_serialnumber, "SN-1");
        compare(screen.test_screenReady, true);
        compare(el("model").text, "TA-120");
        compare(el("preset").text, "U3 Club");
        compare(el("firmware").text, "2.1.0");
        compare(el("name_edit").text, "Left");
        verify(H.visibleTexts(screen).indexOf("No amplifier selected") < 0);
    }

    function test_selectionFollowsTheScreenState() {
        compare(el("rackView/amplifier_1").selected, true);
        compare(el("rackView/amplifier_2").selected, false, "a null amplifier id is never selected");
        compare(el("rackView/amplifier_3").selected, false);
        compare(el("rackView/amplifier_4").height, theme.amplifierTile.size.height + theme.rackView.spacingBetweenRacks);
        compare(findChild(el("rackView/amplifier_3"), "channelBIndicator").visible, false, "bridged");
        mouseClick(el("rackView/amplifier_3"), 100, 20);
        mouseClick(el("rackView/amplifier_1"), 100, 20);
        compare(H.names(), ["userActions.SelectAmplifierDevice", "userActions.SelectAmplifierDevice"]);
        var all = fixture.actions();
        compare([all[0].args[0], all[1].args[0]], [3, 1], "the selected tile asks again");
    }

    function test_noAmplifierSelected() {
        update({ showContent: false });
        verify(H.visibleTexts(screen).indexOf("No amplifier selected") >= 0);
        compare(el("firmware").visible, false, "the content is hidden");
        compare(screen.test_screenReady, false);
    }

    function test_withoutScreenState() {
        fixture.resetState(true);
        entities.removeAll();
        var bare = Qt.createComponent("qrc:/AmplifierScreen.qml").createObject(stage.contentItem, { width: 1000, height: 800 });
        verify(bare !== null);
        verify(H.visibleTexts(bare).indexOf("No amplifier selected") >= 0);
        compare(bare.test_screenReady, false);
        compare(bare.test_serialnumber, "");
        compare(fixture.find(bare, "firmware").text, "Unknown");
        bare.destroy();
    }

    function test_visibility_data() {
        return [
            { tag: "offline idle", online: false, updating: false,
              shown: ["name_edit", "mode_edit", "firmware_upload", "firmware_clearLog"], hidden: ["name", "mode"] },
            { tag: "offline updating", online: false, updating: true,
              shown: ["name_edit"], hidden: ["name", "mode_edit", "mode", "firmware_upload", "firmware_clearLog"] },
            { tag: "online", online: true, updating: false,
              shown: ["name", "mode"], hidden: ["name_edit", "mode_edit", "firmware_upload", "firmware_clearLog"] }
        ];
    }
    function test_visibility(data) {
        fixture.setState("online", data.online);
        update({ showContent: true, firmwareUpdatePossible: true, firmwareUpdateActive: data.updating,
                                    firmwareUpdateMessageLog: "log", firmware: "1.0" });
        for (var i = 0; i < data.shown.length; ++i)
            compare(el(data.shown[i]).visible, true, data.shown[i]);
        for (var j = 0; j < data.hidden.length; ++j)
            compare(el(data.hidden[j]).visible, false, data.hidden[j]);
        compare(el("firmware").visible, true);
        compare(el("firmware_log").visible, true);
        compare(el("firmware_log").text, "log");
    }

    function test_clearLog_data() {
        return [
            { tag: "empty log", log: "", possible: true, shown: false },
            { tag: "one character", log: "x", possible: true, shown: true, column: 10 },
            { tag: "not connected", log: "x", possible: false, shown: true, column: 4 }
        ];
    }
    function test_clearLog(data) {
        update({ showContent: true, firmwareUpdatePossible: data.possible, firmwareUpdateMessageLog: data.log });
        var clear = el("firmware_clearLog");
        compare(el("firmware_upload").visible, data.possible);
        compare(clear.visible, data.shown);
        if (!data.shown)
            return;
        compare(clear.grid.column, data.column);
        compare(clear.x, clear.cellStyle.defaultWidth * data.column);
        mouseClick(clear);
        compare(H.names(), ["userActions.ClearFirmwareLog"]);
    }

    function test_emptyFirmwareReadsUnknown() {
        update({ showContent: true, firmware: "" });
        compare(el("firmware").text, "Unknown");
    }

    function test_typingReportsEveryChange() {
        update({ showContent: true, deviceName: "" });
        var field = el("name_edit");
        mouseClick(field);
        keyClick(Qt.Key_A);
        keyClick(Qt.Key_B);
        keyClick(Qt.Key_C);
        keyClick(Qt.Key_Backspace);
        keyClick(Qt.Key_Backspace);
        keyClick(Qt.Key_Backspace);
        var all = fixture.actions();
        var names = all.map(function(a) { return a.args[0]; });
        compare(H.names().length, 6);
        compare(names, ["a", "ab", "abc", "ab", "a", ""]);
        compare(H.names()[0], "userActions.ChangeAmpliferName");
    }

    function test_refusedCharacters() {
        var thirty = "abcdefghij~ !{}0123456789ABCDE";
        compare(thirty.length, 30);
        update({ showContent: true, deviceName: thirty });
        var field = el("name_edit");
        compare(field.text, thirty, "thirty printable characters fit");
        compare(H.names(), [], "a name from the model is not reported");
        mouseClick(field);
        keyClick(Qt.Key_End);
        keyClick(Qt.Key_X);
        compare(field.text, thirty, "the 31st character");
        update({ showContent: true, deviceName: "ab" });
        // A paste takes the same road as an insert.
        var input = field.children[field.children.length - 1];
        verify(input.insert !== undefined, "the field's input");
        input.insert(1, "\u00e9");
        input.insert(1, "\t");
        compare(field.text, "ab", "non-ASCII and control characters");
        compare(H.names(), []);
    }

    function test_modeButtons_data() {
        return [
            { tag: "no scenes", scenes: false, answer: "", names: ["userActions.ChangeAmpliferMode"] },
            { tag: "scenes, YES", scenes: true, answer: "yes", names: ["userActions.ChangeAmpliferMode"] },
            { tag: "scenes, NO", scenes: true, answer: "no", names: [] }
        ];
    }
    function test_modeButtons(data) {
        update({ showContent: true, bridged: true });
        fixture.setState("scenesConfigured", data.scenes);
        compare(el("mode_edit_normal").selected, false);
        compare(el("mode_edit_bridged").selected, true);
        mouseClick(el("mode_edit_normal"));
        if (data.answer !== "") {
            compare(H.names(), [], "asks first");
            H.answer(testCase, stage, data.answer);
        }
        compare(H.names(), data.names);
        if (data.names.length)
            compare(H.lastArgs(), [false]);
        compare(el("mode_edit_bridged").selected, true, "the mark follows the model");
    }

    function test_firmwareDialog_data() {
        return [
            { tag: "accepted", accept: true, names: ["userActions.UploadFirmware"] },
            { tag: "cancelled", accept: false, names: [] }
        ];
    }
    function test_firmwareDialog(data) {
        var dialog = findChild(screen, "firmwareFileDialog");
        compare(dialog.title, "Please choose firmware file");
        compare(dialog.nameFilters, ["Amplifier Firmware (*.bin)"]);
        compare(String(dialog.folder), "file:///tmp");
        mouseClick(el("firmware_upload"));
        verify(dialog.visible);
        tryCompare(findChild(screen, "firmwareFileDialogPopup"), "visible", true);
        if (data.accept)
            dialog.accepted();
        else
            dialog.reject();
        compare(H.names(), data.names);
        compare(dialog.visible, false);
        tryCompare(findChild(screen, "firmwareFileDialogPopup"), "visible", false);
    }
}
