import QtQuick 2.9
import QtQuick.Window 2.2
import QtTest 1.2
import "ScreenHelpers.js" as H

// The operate screen in a window of its own: control-group strips, the scene column with its
// recall and clear questions, and the scene store dialog with its fifty slots.
TestCase {
    id: testCase
    name: "OperateScreen"
    when: windowShown

    property var screen: null
    property string stateId: ""
    property var groupIds: []
    property var presetIds: []
    property string activeId: ""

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

    function presetUuid(i) {
        var n = String(i + 1);
        while (n.length < 12)
            n = "0" + n;
        return "{6f1c1c1e-0000-4000-8000-" + n + "}";
    }

    function init() {
        fixture.resetState(true);
        fixture.clearActions();
        entities.rackSlots([{ state: 2 }, { state: 0 }]);
        stateId = entities.screenState("OperateScreenState", {
            showContent: true, gpi1PresetServerId: presetUuid(0), gpi2PresetServerId: presetUuid(2) });
        var presets = [];
        for (var i = 0; i < 50; ++i)
            presets.push({ systemPresetServerId: presetUuid(i), label: "U" + (i + 1), description: "",
                           canRecall: false });
        presets[0] = { systemPresetServerId: presetUuid(0), label: "U1", description: "Show", canRecall: true };
        presets[2] = { systemPresetServerId: presetUuid(2), label: "U3", description: "Talk", canRecall: true };
        presets[4] = { systemPresetServerId: presetUuid(4), label: "U5", description: "", canRecall: true };
        presetIds = entities.operateRows(stateId, "operateScreenSystemPresets", presets);
        groupIds = entities.operateRows(stateId, "operateScreenGroups", [
            { controlGroupServerId: "{6f1c1c1e-0000-4000-8000-00000000c001}", show: true, label: "Front",
              colorKey: "#A7092B", peqActive: true, geqActive: true },
            { controlGroupServerId: "{6f1c1c1e-0000-4000-8000-00000000c002}", show: false, label: "Hidden" },
            { controlGroupServerId: "{6f1c1c1e-0000-4000-8000-00000000c003}", show: true, label: "Sub", colorKey: "" }
        ]);
        entities.set(entities.child(groupIds[0], "relativeFader"), "relativeFaderServerId",
                     "{6f1c1c1e-0000-4000-8000-0000000000f1}");
        activeId = entities.child(stateId, "activeSystemPreset");
        var component = Qt.createComponent("qrc:/OperateScreen.qml");
        verify(component.status === Component.Ready, component.errorString());
        screen = component.createObject(stage.contentItem, { width: stage.width, height: stage.height });
        verify(screen !== null);
        tryVerify(function() { return strip(2) !== null && strip(2).x > 0; }, 2000, "strips laid out");
    }

    function cleanup() {
        var popup = findChild(screen, "sceneDialogContainer");
        if (popup)
            popup.visible = false;
        screen.destroy();
        screen = null;
        fixture.resetState(true);
        entities.removeAll();
        wait(0);
    }

    function strip(i) {
        return fixture.find(screen, "controlGroup_" + i);
    }

    function byName(item, name) {
        var all = [];
        (function walk(o) {
            if (o.objectName === name && all.indexOf(o) < 0)
                all.push(o);
            for (var i = 0; i < o.children.length; ++i)
                walk(o.children[i]);
            if (o.contentItem && o.contentItem !== o && o.contentItem.children !== undefined && o.objectName !== "")
                walk(o.contentItem);
        })(item);
        return all;
    }

    function dialog() {
        return findChild(screen, "sceneDialog");
    }

    function inDialog(name) {
        var found = byName(dialog(), name);
        verify(found.length > 0, name);
        return found[0];
    }

    function setActive(members) {
        for (var name in members)
            verify(entities.set(activeId, name, members[name]), name);
    }

    function test_strips() {
        compare(strip(0).visible, true);
        compare(strip(1).visible, false);
        compare(strip(2).x, strip(0).x + strip(0).width, "a hidden strip takes no room");
        verify(Qt.colorEqual(strip(0).highlightColor, "#A7092B"));
        verify(Qt.colorEqual(strip(2).highlightColor, theme.gray09), "colour fallback");
        compare(strip(0).label, "Front");
        compare(H.item(testCase, strip(0), "peqFeature").visible, true);
        compare(H.item(testCase, strip(0), "delayFeature").visible, false);
        verify(H.visibleTexts(screen).indexOf("No active Control groups found") < 0);
        verify(entities.set(entities.child(groupIds[0], "relativeFader"), "mute", false));
        mouseClick(H.item(testCase, strip(0), "mute"));
        mouseClick(H.item(testCase, strip(0), "geqFeature"));
        mouseClick(H.item(testCase, strip(0), "peqFeature"));
        compare(H.names(), ["userActions.SetControlGroupMute", "userActions.SwitchToOperatePeqScreen",
                            "userActions.SwitchToOperatePeqScreen"]);
        var all = fixture.actions();
        compare([String(all[0].args[0]), all[0].args[1]], ["{6f1c1c1e-0000-4000-8000-0000000000f1}", true]);
        compare([String(all[1].args[0]), all[1].args[1]], ["{6f1c1c1e-0000-4000-8000-00000000c001}", "GEQ"]);
        compare(all[2].args[1], "PEQ");
    }

    function test_noContent() {
        entities.set(stateId, "showContent", false);
        compare(strip(0), null, "no strips");
        verify(H.visibleTexts(screen).indexOf("No active Control groups found") >= 0);
        compare(findChild(screen, "storeSceneButton").visible, true, "the scene column stays");
    }

    function test_scrollToFirstGroup() {
        var sv = findChild(screen, "operateScreenControlGroupsScrollView");
        screen.width = 800;
        wait(20);
        sv.scrollToFirstGroup();
        compare(sv.flickableItem.contentX, theme.dp(200));
        compare(strip(0).mapToItem(sv, 0, 0).x, 0, "the first strip at the left edge");
    }

    function test_sceneRows() {
        var buttons = byName(findChild(screen, "sceneList"), "sceneButton").filter(function(b) { return b.parent.visible; });
        compare(buttons.map(function(b) { return b.label; }), ["  U1 GPI1 Show", "  U3 GPI2 Talk", "  U5 "]);
        compare(buttons[1].parent.y, buttons[0].parent.y + theme.dp(32), "no gap for presets that cannot be recalled");
        compare(buttons[2].parent.y, buttons[1].parent.y + theme.dp(32));
    }

    function test_recallKeepsItsPreset_data() {
        return [
            { tag: "no", answer: "no", names: [] },
            { tag: "yes", answer: "yes", names: ["userActions.RecallSystemPreset"] }
        ];
    }
    function test_recallKeepsItsPreset(data) {
        var buttons = byName(findChild(screen, "sceneList"), "sceneButton").filter(function(b) { return b.parent.visible; });
        mouseClick(buttons[1]);
        tryVerify(function() { return H.openDialog(stage) !== null; });
        verify(H.visibleTexts(H.openDialog(stage)).indexOf("Do you want to recall the configuration of the \"U3\" slot?") >= 0);
        // The list changes while the question is open.
        entities.set(presetIds[2], "label", "U3b");
        entities.set(presetIds[2], "systemPresetServerId", presetUuid(40));
        H.answer(testCase, stage, data.answer);
        compare(H.names(), data.names);
        if (data.names.length)
            compare(String(H.lastArgs()[0]), presetUuid(2));
    }

    function test_recallQuestionAnswersKeys_data() {
        return [
            { tag: "Y", key: Qt.Key_Y, names: ["userActions.RecallSystemPreset"] },
            { tag: "N", key: Qt.Key_N, names: [] },
            { tag: "Escape", key: Qt.Key_Escape, names: [] }
        ];
    }
    function test_recallQuestionAnswersKeys(data) {
        var buttons = byName(findChild(screen, "sceneList"), "sceneButton").filter(function(b) { return b.parent.visible; });
        mouseClick(buttons[0]);
        tryVerify(function() { return H.openDialog(stage) !== null; });
        keyClick(data.key);
        tryVerify(function() { return H.openDialog(stage) === null; }, 2000, "the question ignored the key");
        compare(H.names(), data.names);
    }

    function test_clear() {
        var clears = byName(findChild(screen, "sceneList"), "sceneClearButton").filter(function(b) { return b.parent.visible; });
        mouseClick(clears[0]);
        tryVerify(function() { return H.openDialog(stage) !== null; });
        verify(H.visibleTexts(H.openDialog(stage)).indexOf("Do you want to clear the configuration of the \"U1\" slot?") >= 0);
        H.answer(testCase, stage, "yes");
        compare(H.names(), ["userActions.ClearSystemPreset"]);
        compare(String(H.lastArgs()[0]), presetUuid(0));
    }

    function test_storeDialogPrefill_data() {
        return [
            { tag: "active on GPI2", gpi: true, active: 2, name: "Talk", slot: "U3", sel: "gpi2", store: true, sent: 2 },
            { tag: "active on GPI1", gpi: true, active: 0, name: "Show", slot: "U1", sel: "gpi1", store: true, sent: 1 },
            { tag: "none active", gpi: true, active: -1, name: "", slot: "", sel: "gpiOff", store: false },
            { tag: "GPI unsupported", gpi: false, active: 2, name: "Talk", slot: "U3", sel: "", store: true, sent: 0 }
        ];
    }
    function test_storeDialogPrefill(data) {
        fixture.setState("online", false);
        fixture.setState("gpiSupported", data.gpi);
        if (data.active >= 0)
            setActive({ systemPresetServerId: presetUuid(data.active), label: "U" + (data.active + 1),
                        description: data.name });
        else
            setActive({ systemPresetServerId: "{00000000-0000-0000-0000-000000000000}", description: "" });
        // An earlier opening chose GPI 1: without GPI support it must not linger.
        dialog().newSlotGPI = 1;
        mouseClick(findChild(screen, "storeSceneButton"));
        var popup = findChild(screen, "sceneDialogContainer");
        tryCompare(popup, "opened", true);
        compare(inDialog("newSceneName").text, data.name);
        tryCompare(inDialog("newSceneName"), "activeFocus", true);
        var selected = byName(dialog(), "slotButton").filter(function(b) { return b.selected; }).map(function(b) { return b.label; });
        compare(selected, data.slot === "" ? [] : [data.slot]);
        compare(inDialog("gpiOff").visible, data.gpi);
        if (data.sel !== "")
            compare(inDialog(data.sel).selected, true, data.sel);
        compare(inDialog("sceneDialogStore").enabled, data.store);
        if (!data.store)
            return;
        mouseClick(inDialog("sceneDialogStore"));
        compare(H.names(), ["userActions.StoreSystemPreset"]);
        compare(String(H.lastArgs()[0]), presetUuid(data.active));
        compare(H.lastArgs()[1], data.name);
        compare(H.lastArgs()[2], data.sent);
        tryCompare(popup, "visible", false);
    }

    function test_slotButtonsAndChoices() {
        fixture.setState("gpiSupported", true);
        mouseClick(findChild(screen, "storeSceneButton"));
        tryCompare(findChild(screen, "sceneDialogContainer"), "opened", true);
        var slots = byName(dialog(), "slotButton");
        compare(slots.length, 50);
        var at = function(label) {
            var b = slots.filter(function(s) { return s.label === label; })[0];
            return [b.x, b.y];
        };
        compare(at("U1"), [theme.dp(16), theme.dp(88)]);
        compare(at("U10"), [theme.dp(304), theme.dp(88)]);
        compare(at("U11"), [theme.dp(16), theme.dp(120)]);
        compare(at("U50"), [theme.dp(304), theme.dp(216)]);
        compare(inDialog("sceneDialogStore").enabled, false, "the default active preset names no slot");
        mouseClick(slots[29]);
        mouseClick(inDialog("gpi2"));
        var field = inDialog("newSceneName");
        field.forceActiveFocus();
        keyClick(Qt.Key_N);
        keyClick(Qt.Key_E);
        keyClick(Qt.Key_W);
        compare(inDialog("gpi2").selected, true);
        mouseClick(inDialog("sceneDialogStore"));
        compare(H.names(), ["userActions.StoreSystemPreset"]);
        compare(String(H.lastArgs()[0]), presetUuid(29));
        compare(H.lastArgs()[1], "new");
        compare(H.lastArgs()[2], 2);
    }

    function test_escapeAndEmptyIds_data() {
        return [
            { tag: "empty text id", id: "" },
            { tag: "all-zero id", id: "{00000000-0000-0000-0000-000000000000}" }
        ];
    }
    function test_escapeAndEmptyIds(data) {
        mouseClick(findChild(screen, "storeSceneButton"));
        var popup = findChild(screen, "sceneDialogContainer");
        tryCompare(popup, "opened", true);
        dialog().newSlotSystemPresetServerId = data.id;
        compare(inDialog("sceneDialogStore").enabled, false);
        mouseClick(inDialog("sceneDialogStore"));
        tryCompare(inDialog("newSceneName"), "activeFocus", true);
        keyClick(Qt.Key_Escape);
        tryCompare(popup, "visible", false);
        compare(H.names(), []);
    }

    function test_fewerThanFiftyPresets() {
        screen.destroy();
        var id = entities.screenState("OperateScreenState", { showContent: true });
        entities.operateRows(id, "operateScreenSystemPresets", [{ systemPresetServerId: presetUuid(0), canRecall: true }]);
        verify(entities.set(entities.child(id, "activeSystemPreset"), "systemPresetServerId", presetUuid(0)));
        screen = Qt.createComponent("qrc:/OperateScreen.qml").createObject(stage.contentItem, { width: 1200, height: 800 });
        mouseClick(findChild(screen, "storeSceneButton"));
        tryCompare(findChild(screen, "sceneDialogContainer"), "opened", true);
        compare(byName(dialog(), "slotButton").length, 0);
        compare(inDialog("sceneDialogStore").enabled, true, "the active scene supplies the slot");
    }
}
