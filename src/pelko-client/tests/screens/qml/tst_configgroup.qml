import QtQuick 2.9
import QtTest 1.2
import Pelko.Enums 1.0
import "ScreenHelpers.js" as H

// The configuration-group screen as the main window loads it, over a real screen state, tabs
// and rack slots: the channel column beside the rack, the questions in front of edits that
// drop the scenes, online and offline, the speaker-setting file dialog and the load limits.
TestCase {
    id: testCase
    name: "ConfigGroupScreen"
    when: windowShown

    property var win: null
    property var screen: null
    property string stateId: ""
    property var slotIds: []

    readonly property string groupId: "{00000001-0000-0000-0000-0000000c0f16}"
    readonly property string otherGroupId: "{00000002-0000-0000-0000-0000000c0f16}"
    readonly property int unknown: AmplifierRackSlotChannelGroupStateEnum.UNKNOWN
    readonly property int unavailable: AmplifierRackSlotChannelGroupStateEnum.UNAVAILABLE
    readonly property int available: AmplifierRackSlotChannelGroupStateEnum.AVAILABLE
    readonly property int selectedState: AmplifierRackSlotChannelGroupStateEnum.SELECTED

    function init() {
        fixture.resetState(true);
        fixture.clearActions();
    }

    function cleanup() {
        if (win)
            win.destroy();
        win = null;
        screen = null;
        wait(0);
        entities.removeAll();
    }

    function channelId(slot, channel) {
        return "{0000000" + slot + "-000" + (channel === "A" ? "a" : "b") + "-0000-0000-0000000c0f16}";
    }

    // Eight slots: 1 a device with A available and B selected, 2 bridged and selected, 3 empty,
    // 4 a template with A unavailable and B unknown, 5 to 8 empty.
    function slots(overrides) {
        var rows = [
            { state: AmplifierRackSlotStateEnum.DEVICE, deviceName: "Stage left", channelAGroupState: available, channelBGroupState: selectedState },
            { state: AmplifierRackSlotStateEnum.DEVICE, deviceName: "Subs", bridged: true, channelAGroupState: selectedState, channelBGroupState: selectedState },
            { state: AmplifierRackSlotStateEnum.EMPTY },
            { state: AmplifierRackSlotStateEnum.TEMPLATE, deviceName: "Delay", channelAGroupState: unavailable, channelBGroupState: unknown }
        ];
        for (var i = 4; i < 8; ++i)
            rows.push({ state: AmplifierRackSlotStateEnum.EMPTY });
        for (i = 0; i < rows.length; ++i) {
            rows[i].channelAId = channelId(i + 1, "A");
            rows[i].channelBId = channelId(i + 1, "B");
        }
        return rows;
    }

    function open(members, options) {
        options = options || {};
        var values = { configGroupServerId: groupId, showContent: true, label: "Front fills", inputRouting: "A+B",
                       speakerSetting: "Line array.sps", speakerSettingDirectory: "file:///tmp",
                       isSpeakerSettingEditable: true, isConfigGroupUsed: true, loadLimitLow: 4, loadLimitHigh: 16 };
        for (var k in members)
            values[k] = members[k];
        stateId = entities.screenState("ConfigGroupScreenState", values);
        var tabCount = options.tabs !== undefined ? options.tabs : 2;
        var tabs = [];
        for (var i = 0; i < tabCount; ++i)
            tabs.push({ tabId: i === 0 ? groupId : i === 1 ? otherGroupId : "{0000" + (1000 + i) + "-0000-0000-0000-000000000000}",
                        label: "Group " + i });
        entities.tabs(stateId, tabs);
        slotIds = entities.rackSlots(slots());
        if (options.online)
            fixture.setState("online", true);
        if (options.scenes)
            fixture.setState("scenesConfigured", true);

        win = H.createMainWindow(testCase);
        fixture.setState("serverApplicationState", ServerApplicationStatusEnum.LOADED);
        fixture.setState("activeScreen", ScreenEnum.CONFIGGROUP);
        tryVerify(function() { return fixture.find(win, "configGroupScreen") !== null; });
        screen = fixture.find(win, "configGroupScreen");
        waitForRendering(win.contentItem);
        fixture.clearActions();
    }

    function find(item, predicate, out) {
        if (predicate(item))
            out.push(item);
        for (var i = 0; i < item.children.length; ++i)
            find(item.children[i], predicate, out);
        return out;
    }
    function one(predicate) {
        var all = find(screen, predicate, []);
        compare(all.length, 1);
        return all[0];
    }
    function named(name) { return one(function(c) { return c.objectName === name; }); }
    function el(key) { return H.item(testCase, screen, key); }
    function button(channel, slot) {
        var key = channel === "A" ? "test_channel_a_button_index" : "test_channel_b_button_index";
        return one(function(c) { return c[key] === String(slot); });
    }
    function indicatorsShown() {
        var all = rows(), shown = [];
        for (var i = 0; i < all.length; ++i)
            shown = shown.concat(find(all[i], function(c) { return /^channel.Indicator$/.test(c.objectName) && c.visible; }, []));
        return shown;
    }
    function rows() { return find(screen, function(c) { return c.objectName === "channelRow"; }, []); }
    function actions() {
        return fixture.actions().map(function(a) { return [a.name].concat(a.args.map(String)); });
    }
    function question() {
        tryVerify(function() { return H.openDialog(win) !== null; }, 2000, "no open question");
        var texts = H.visibleTexts(H.openDialog(win));
        return texts.filter(function(t) { return t.indexOf("?") >= 0; })[0];
    }
    function reply(answer) {
        var dialog = H.openDialog(win);
        mouseClick(H.item(testCase, dialog, answer));
        tryVerify(function() { return !dialog.visible; });
    }

    function test_channelColumn_data() {
        return [
            { tag: "available, no scenes", slot: 1, channel: "A", scenes: false, sent: [[channelId(1, "A"), "true"]] },
            { tag: "selected, no scenes", slot: 1, channel: "B", scenes: false, sent: [[channelId(1, "B"), "false"]] },
            { tag: "unknown sends nothing", slot: 4, channel: "B", scenes: false, sent: [] },
            { tag: "scenes, yes", slot: 1, channel: "A", scenes: true, answer: "yes", sent: [[channelId(1, "A"), "true"]] },
            { tag: "scenes, no", slot: 1, channel: "A", scenes: true, answer: "no", sent: [] },
            { tag: "scenes, state changed before yes", slot: 1, channel: "A", scenes: true, answer: "yes", meanwhile: unavailable, sent: [] },
            { tag: "scenes, selected meanwhile", slot: 1, channel: "A", scenes: true, answer: "yes", meanwhile: selectedState, sent: [[channelId(1, "A"), "false"]] }
        ];
    }
    function test_channelColumn(data) {
        open({}, { scenes: data.scenes });
        var b = button(data.channel, data.slot);
        var wasSelected = b.selected;
        mouseClick(b);
        if (data.scenes) {
            compare(question(), "This change will also remove all scenes of the project. Continue?");
            if (data.meanwhile !== undefined)
                entities.set(slotIds[data.slot - 1], "channel" + data.channel + "GroupState", data.meanwhile);
            reply(data.answer);
        }
        compare(actions(), data.sent.map(function(s) { return ["userActions.SetConfigGroupChannel"].concat(s); }));
        if (data.meanwhile === undefined)
            compare(b.selected, wasSelected, "the look follows the model only");
    }

    function test_channelRowsLevelWithTheTiles() {
        open({});
        var T = theme.amplifierTile.size.height, B = theme.borderWidth;
        var all = rows();
        compare(all.length, 8);
        for (var i = 0; i < 8; ++i) {
            var tile = el("amplifier_" + (i + 1));
            var rowTop = all[i].mapToItem(screen, 0, 0).y;
            compare(rowTop, tile.mapToItem(screen, 0, 0).y, "slot " + (i + 1) + " level with its tile");
            compare(all[i].height, T + ((i + 1) % 4 === 0 ? theme.rackView.spacingBetweenRacks : 0));
            compare(all[i].width, theme.dp(32));
        }
        // Slot 1: two halves; slot 2 bridged: one button T - 2B high; 3 empty: none; 4: A
        // unavailable, B unknown shows unselected.
        compare([button("A", 1).visible, button("A", 1).height, button("B", 1).visible, button("B", 1).y],
                [true, T / 2, true, T / 2]);
        compare([button("A", 1).selected, button("B", 1).selected], [false, true]);
        compare([button("A", 2).visible, button("A", 2).height, button("B", 2).visible], [true, T - 2 * B, false]);
        compare(H.visibleTexts(button("A", 2)), ["\u2713"]);
        compare([button("A", 3).visible, button("B", 3).visible], [false, false]);
        compare([button("A", 4).visible, button("B", 4).visible, button("B", 4).selected], [false, true, false]);
        var indicators = indicatorsShown();
        compare(indicators.length, 0, "no indicators offline");
    }

    function test_online() {
        open({}, { online: true });
        var T = theme.amplifierTile.size.height;
        compare(el("addTab").visible, false);
        compare(el("deletegroup").visible, false);
        for (var i = 1; i <= 8; ++i)
            compare([button("A", i).visible, button("B", i).visible], [false, false], "slot " + i);
        var shown = indicatorsShown();
        // Slot 1 B and the bridged slot 2 as one.
        compare(shown.length, 2);
        compare(shown.map(function(r) { return r.height; }), [T / 2, T - 2 * theme.borderWidth]);
        compare(shown[0].color, theme.gray09);
        compare(shown[0].border.color, theme.gray04);
        // Read-only settings.
        compare([el("label_edit").visible, el("label").visible, el("label").text], [false, true, "Front fills"]);
        compare([el("inputRouting_edit").visible, el("inputRouting").text], [false, "A+B"]);
        compare([el("CONFIGGROUP_load").visible, el("CONFIGGROUP_clear").visible], [false, false]);
        compare([el("loadlimit_low").visible, el("loadlimit_high").visible], [false, false]);
        compare(named("loadLimits").text, "4\u03A9 - 16\u03A9");
        mouseClick(el("CONFIGGROUP_xover"));
        compare(actions(), [["userActions.SwitchToConfigGroupPeqScreen", groupId, "XOVER"]], "tiles work online");
    }

    function test_noGroup() {
        open({ showContent: false });
        verify(H.visibleTexts(screen).indexOf("No Configuration groups have been created") >= 0);
        compare(named("settingsGrid").visible, false);
        compare(el("deletegroup").visible, false);
        compare(rows()[0].parent.parent.visible, false, "no channel column");
        compare(el("addTab").visible, true);
    }

    function test_tabs_data() {
        return [
            { tag: "15 tabs", tabs: 15, add: true },
            { tag: "16 tabs", tabs: 16, add: false }
        ];
    }
    function test_tabs(data) {
        open({}, { tabs: data.tabs, scenes: true });
        compare(el("addTab").visible, data.add);
        var tab = one(function(c) { return c.checkable === true && c.text === "Group 1"; });
        mouseClick(tab);
        compare(actions(), [["userActions.SelectConfigGroup", otherGroupId]], "a tab is selected without a question");
        if (!data.add)
            return;
        fixture.clearActions();
        mouseClick(el("addTab"));
        compare(question(), "This change will also remove all scenes of the project. Continue?");
        reply("no");
        compare(actions(), []);
        mouseClick(el("addTab"));
        question();
        reply("yes");
        compare(actions(), [["userActions.AddConfigGroup"]]);
    }

    function test_delete_data() {
        return [
            { tag: "no scenes, yes", scenes: false, answers: ["yes"], sent: 1 },
            { tag: "no scenes, no", scenes: false, answers: ["no"], sent: 0 },
            { tag: "scenes, yes yes", scenes: true, answers: ["yes", "yes"], sent: 1 },
            { tag: "scenes, yes no", scenes: true, answers: ["yes", "no"], sent: 0 },
            { tag: "scenes, no", scenes: true, answers: ["no"], sent: 0 }
        ];
    }
    function test_delete(data) {
        open({ label: "Front fills" }, { scenes: data.scenes });
        mouseClick(el("deletegroup"));
        var questions = [];
        for (var i = 0; i < data.answers.length; ++i) {
            questions.push(question());
            reply(data.answers[i]);
        }
        var expected = data.scenes ? ["This change will also remove all scenes of the project. Continue?"] : [];
        if (!data.scenes || data.answers[0] === "yes")
            expected.push("Do you want to delete the configuration group \"Front fills\"?");
        compare(questions, expected);
        compare(H.openDialog(win), null);
        compare(actions().length, data.sent);
        if (data.sent)
            compare(actions(), [["userActions.DeleteConfigGroup"]]);
    }

    function fileDialog() {
        var load = el("CONFIGGROUP_load");
        for (var i = 0; i < load.data.length; ++i) {
            if (load.data[i].objectName === "speakerSettingFileDialog")
                return load.data[i];
        }
        fail("no file dialog");
    }

    function test_loadSetting_data() {
        return [
            { tag: "scenes, no", scenes: true, answer: "no", opens: false },
            { tag: "scenes, yes, accept", scenes: true, answer: "yes", opens: true, accept: true },
            { tag: "no scenes, cancel", scenes: false, opens: true, accept: false }
        ];
    }
    function test_loadSetting(data) {
        open({}, { scenes: data.scenes });
        var dialog = fileDialog();
        compare(dialog.title, "Please choose speaker setting file");
        compare(dialog.nameFilters, ["SpeakerSettings (*.sps)"]);
        compare(String(dialog.folder), "file:///tmp");
        mouseClick(el("CONFIGGROUP_load"));
        if (data.scenes) {
            question();
            reply(data.answer);
        }
        compare(dialog.visible, data.opens);
        if (!data.opens) {
            compare(actions(), []);
            return;
        }
        // The blocker covers the window while the dialog shows: a tab click reaches nothing.
        var tab = one(function(c) { return c.checkable === true && c.text === "Group 1"; });
        var p = tab.mapToItem(null, tab.width / 2, tab.height / 2);
        mouseClick(win.contentItem, p.x, p.y - win.contentItem.mapToItem(null, 0, 0).y);
        compare(actions(), [], "the blocker takes the click");
        if (data.accept)
            dialog.accepted();
        else
            dialog.rejected();
        compare(dialog.visible, false);
        compare(actions(), data.accept ? [["userActions.SetConfigGroupSpeakerSetting", String(dialog.fileUrl)]] : []);
        fixture.clearActions();
        mouseClick(tab);
        compare(actions(), [["userActions.SelectConfigGroup", otherGroupId]], "the blocker goes with the dialog");
    }

    function test_clearSetting_data() {
        return [
            { tag: "editable", editable: true, shown: false, rows: [10, 17] },
            { tag: "not editable", editable: false, shown: true, rows: [10, 10] }
        ];
    }
    function test_clearSetting(data) {
        open({ isSpeakerSettingEditable: data.editable });
        compare(el("CONFIGGROUP_clear").visible, data.shown);
        compare(el("CONFIGGROUP_peq").parent.visible, data.editable, "the preview tiles");
        compare(el("loadlimit_low").grid.row, data.rows[1]);
        if (!data.shown)
            return;
        mouseClick(el("CONFIGGROUP_clear"));
        compare(actions(), [["userActions.ClearConfigGroupSpeakerSetting"]]);
    }

    function enter(key, text) {
        var cell = el(key);
        mouseClick(cell, cell.width / 2, cell.height / 2);
        keySequence(StandardKey.SelectAll);
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i]);
        keyClick(Qt.Key_Return);
    }

    function test_loadLimits() {
        open({ loadLimitLow: 4, loadLimitHigh: 16 });
        var low = el("loadlimit_low"), high = el("loadlimit_high");
        compare([low.fromIn, low.toIn, high.fromIn, high.toIn], [0, 16, 4, 1000]);
        compare([low.suffix, low.decimals], ["\u03A9", 0]);
        enter("loadlimit_low", "8");
        compare(high.fromIn, 8, "low 8 bounds the high box at once");
        enter("loadlimit_high", "12");
        compare(low.toIn, 12);
        compare(actions(), [["userActions.SetConfigGroupLoadLimitLow", "8"], ["userActions.SetConfigGroupLoadLimitHigh", "12"]]);
        fixture.clearActions();

        // Another group: both boxes follow its limits again.
        entities.set(stateId, "configGroupServerId", otherGroupId);
        entities.set(stateId, "loadLimitLow", 2);
        entities.set(stateId, "loadLimitHigh", 32);
        compare([low.toIn, high.fromIn], [32, 2]);
        enter("loadlimit_low", "30");
        compare(actions(), [["userActions.SetConfigGroupLoadLimitLow", "30"]]);
    }

    function test_labelAndRouting() {
        open({});
        compare(el("label_edit").value, "Front fills");
        var routing = find(el("inputRouting_edit"), function(c) { return c.selectable === true; }, []);
        compare(routing.map(function(b) { return b.selected; }), [false, true, false, false]);
        mouseClick(routing[3]);
        var field = el("label_edit");
        mouseClick(field, field.width / 2, field.height / 2);
        keySequence(StandardKey.SelectAll);
        keyClick("M");
        keyClick("x");
        keyClick(Qt.Key_Return);
        var all = actions();
        compare(all[0], ["userActions.ChangeConfigGroupInputRouting", "STEREO"]);
        compare(all[all.length - 1], ["userActions.ChangeConfigGroupName", "Mx"]);
        compare(el("speakerSetting").text, "Line array.sps");
        verify(H.visibleTexts(screen).indexOf("Use caution when selecting a speaker setting!") >= 0);
    }

    function test_warnings() {
        open({ isConfigGroupUsed: false });
        mouseClick(named("inactiveWarningIcon"));
        tryVerify(function() { return H.openDialog(win) !== null; });
        var box = H.openDialog(win);
        verify(H.visibleTexts(box).indexOf("Configuration is inactive, because no amplifier channel is selected") >= 0);
        compare([H.item(testCase, box, "ok").visible, H.item(testCase, box, "yes").visible], [true, false]);
        reply("ok");
        mouseClick(named("speakerSettingWarningIcon"));
        tryVerify(function() { return H.openDialog(win) !== null; });
        verify(H.visibleTexts(H.openDialog(win)).indexOf(
                   "Be aware that loading a speaker setting that does not fit to the connected loudspeakers may damage them!") >= 0);
        reply("ok");
        compare(actions(), []);
    }
}
