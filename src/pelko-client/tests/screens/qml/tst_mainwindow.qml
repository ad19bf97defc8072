import QtQuick 2.9
import QtTest 1.2
import Pelko.Enums 1.0
import "ScreenHelpers.js" as H

// The main window on screen: title, size, one screen loader at a time, notifications,
// the automatic zoom from the screen height, and the close guard.
TestCase {
    id: testCase
    name: "MainWindow"
    when: windowShown

    property var win: null

    function init() {
        fixture.resetState(true);
        fixture.clearActions();
        win = H.createMainWindow(testCase);
    }

    function cleanup() {
        win.destroy();
        win = null;
        wait(0);
    }

    function test_titleAndSize() {
        compare(win.title, "Helvanor VESK");
        fixture.setState("projectTitle", "Amp room");
        compare(win.title, "Amp room - Helvanor VESK");
        // Unsaved changes mark the name.
        fixture.setState("projectDirtyFlag", true);
        compare(win.title, "Amp room* - Helvanor VESK");
        fixture.setState("projectDirtyFlag", false);
        compare(win.title, "Amp room - Helvanor VESK");
        compare(win.width, 1024);
        compare(win.height, 688);
        compare(win.minimumWidth, 1024);
        compare(win.minimumHeight, 688);
        compare(H.item(testCase, win, "appBarLoader").height, 116);
        compare(H.item(testCase, win, "appBar").width, 1024);
    }

    // A copy of unsaved work that a run left is asked about: restored, kept for later or, once
    // the user confirmed it, deleted. No key deletes it: Escape and N keep it for the next start.
    function test_recoveryQuestion_data() {
        return [ { tag: "restore", steps: [["click", "yes"]], names: ["userActions.RestoreRecovery"] },
                 { tag: "later", steps: [["click", "cancel"]], names: [] },
                 { tag: "escape", steps: [["key", Qt.Key_Escape]], names: [] },
                 { tag: "return restores", steps: [["key", Qt.Key_Return]], names: ["userActions.RestoreRecovery"] },
                 { tag: "discard, then delete", steps: [["click", "no"], ["ask", true], ["click", "yes"]],
                   names: ["userActions.DiscardRecovery"] },
                 { tag: "discard, then keep", steps: [["click", "no"], ["ask", true], ["click", "cancel"], ["ask", false],
                                                      ["click", "cancel"]], names: [] },
                 { tag: "discard, then escape", steps: [["click", "no"], ["ask", true], ["key", Qt.Key_Escape],
                                                        ["ask", false], ["key", Qt.Key_Escape]], names: [] },
                 { tag: "discard, then return keeps", steps: [["click", "no"], ["ask", true], ["key", Qt.Key_Return],
                                                              ["ask", false], ["key", Qt.Key_Escape]], names: [] },
                 { tag: "discard, then space keeps", steps: [["click", "no"], ["ask", true], ["key", Qt.Key_Space],
                                                             ["ask", false], ["key", Qt.Key_Escape]], names: [] } ];
    }
    function test_recoveryQuestion(data) {
        var question = "Unsaved changes of \"stage\" from 2026-12-27 18:00 were kept when Helvanor VESK was ended by a logout or a shutdown. Do you want to restore them?";
        var confirm = "Delete the unsaved changes of \"stage\" from 2026-12-27 18:00? They cannot be restored afterwards.";
        fixture.setState("recoveryProjectName", "stage");
        fixture.setState("recoverySavedAt", "2026-12-27 18:00");
        fixture.setState("recoveryEnding", "was ended by a logout or a shutdown");
        fixture.clearActions();
        compare(H.openDialog(win), null);
        fixture.setState("recoveryOffered", true);
        var dialog = H.openDialog(win);
        verify(dialog !== null, "no question");
        var texts = H.visibleTexts(dialog);
        verify(texts.indexOf(question) >= 0, texts.join("|"));
        compare(H.item(testCase, dialog, "yes").label, "RESTORE");
        compare(H.item(testCase, dialog, "cancel").label, "LATER");
        compare(H.item(testCase, dialog, "no").label, "DISCARD");
        // The answers have names of their own: the letters answer nothing.
        keyClick(Qt.Key_N);
        keyClick(Qt.Key_Y);
        compare(H.names(), []);
        verify(H.openDialog(win) !== null);
        for (var i = 0; i < data.steps.length; ++i) {
            var step = data.steps[i];
            if (step[0] === "click") {
                mouseClick(H.item(testCase, H.openDialog(win), step[1]));
            } else if (step[0] === "key") {
                keyClick(step[1]);
            } else {
                var asked = step[1] ? confirm : question;
                tryVerify(function() {
                    var open = H.openDialog(win);
                    return open !== null && H.visibleTexts(open).indexOf(asked) >= 0;
                }, 2000, "not asked: " + asked);
                compare(H.names(), []);
            }
        }
        tryVerify(function() { return H.openDialog(win) === null; }, 2000, "question still open");
        compare(H.names(), data.names);
        fixture.setState("recoveryOffered", false);
    }

    // A copy whose file was saved after it: the question says so below, and Later still keeps it.
    function test_recoveryQuestionSaysTheFileWasSavedAfter() {
        var line = "\"stage.vesk\" was saved on 2026-12-29 23:41, after this copy of 23:35: saving the restored changes asks before it replaces that save.";
        var question = "Unsaved changes of \"stage\" from 2026-12-29 23:35 were kept when Helvanor VESK ended unexpectedly. Do you want to restore them?";
        fixture.setState("recoveryProjectName", "stage");
        fixture.setState("recoverySavedAt", "2026-12-29 23:35");
        fixture.setState("recoveryEnding", "ended unexpectedly");
        fixture.setState("recoverySavedAfter", line);
        fixture.clearActions();
        fixture.setState("recoveryOffered", true);
        var dialog = H.openDialog(win);
        verify(dialog !== null, "no question");
        var texts = H.visibleTexts(dialog);
        verify(texts.indexOf(question + "\n\n" + line) >= 0, texts.join("|"));
        mouseClick(H.item(testCase, dialog, "cancel"));
        tryVerify(function() { return H.openDialog(win) === null; }, 2000, "question still open");
        compare(H.names(), []);
        fixture.setState("recoveryOffered", false);
        fixture.setState("recoverySavedAfter", "");
    }

    function activeLoaders() {
        var all = fixture.findAll(win, "screenLoader");
        var active = [];
        for (var i = 0; i < all.length; ++i) {
            if (all[i].active)
                active.push(all[i].test_screen);
        }
        return active;
    }

    function test_oneScreenLoaderAtATime_data() {
        return [
            { tag: "none", screen: ScreenEnum.NONE, files: [] },
            { tag: "rack", screen: ScreenEnum.RACK, files: ["RackScreen.qml"] },
            { tag: "amplifier", screen: ScreenEnum.AMPLIFIER, files: ["AmplifierScreen.qml"] },
            { tag: "configgroup", screen: ScreenEnum.CONFIGGROUP, files: ["ConfigGroupScreen.qml"] },
            { tag: "configgrouppeq", screen: ScreenEnum.CONFIGGROUPPEQ, files: ["ConfigGroupPeqScreen.qml"] },
            { tag: "controlgroup", screen: ScreenEnum.CONTROLGROUP, files: ["ControlGroupScreen.qml"] },
            { tag: "operate", screen: ScreenEnum.OPERATE, files: ["OperateScreen.qml"] },
            { tag: "operatepeq", screen: ScreenEnum.OPERATEPEQ, files: ["OperatePeqScreen.qml"] },
            { tag: "supervision", screen: ScreenEnum.SUPERVISION, files: ["SupervisionScreen.qml"] }
        ];
    }
    function test_oneScreenLoaderAtATime(data) {
        fixture.setState("serverApplicationState", ServerApplicationStatusEnum.LOADED);
        fixture.setState("activeScreen", ScreenEnum.RACK);
        fixture.setState("activeScreen", data.screen);
        compare(activeLoaders(), data.files);
    }

    function test_screenAreaHiddenUntilLoaded() {
        var loader = fixture.findAll(win, "screenLoader")[0];
        fixture.setState("serverApplicationState", ServerApplicationStatusEnum.UNLOADED);
        verify(!loader.parent.visible);
        verify(H.item(testCase, win, "appBar").visible);
        fixture.setState("serverApplicationState", ServerApplicationStatusEnum.LOADED);
        verify(loader.parent.visible);
        compare(loader.parent.y, 8);
    }

    function test_zoomRebuildsAppBarAndScreen() {
        fixture.setState("serverApplicationState", ServerApplicationStatusEnum.LOADED);
        fixture.setState("activeScreen", ScreenEnum.RACK);
        var loader = H.item(testCase, win, "appBarLoader");
        var bar = loader.item;
        theme.setDpZoomFactor(1.25);
        verify(loader.item !== null);
        verify(loader.item !== bar);
        compare(win.width, 1280);
        compare(H.item(testCase, win, "appBarLoader").height, 145);
        compare(activeLoaders(), ["RackScreen.qml"]);
        theme.setDpZoomFactor("0.0");
        compare(win.width, 1024);
    }

    function test_notificationsStackAndLeaveOldestFirst() {
        fixture.notify("first");
        wait(300);
        fixture.notify("second");
        wait(300);
        fixture.notify("third");
        var boxes = fixture.findAll(win, "notification");
        compare(boxes.length, 3);
        waitForRendering(win.contentItem);
        var image = grabImage(win.contentItem);
        var yellow = Qt.colorEqual(theme.yellow01, "#f0ce32");
        verify(yellow);
        for (var i = 0; i < 3; ++i) {
            var p = boxes[i].mapToItem(win.contentItem, 2, 2);
            verify(image.pixel(p.x, p.y) === Qt.rgba(0xf0 / 255, 0xce / 255, 0x32 / 255, 1),
                   "box " + i + " is " + image.pixel(p.x, p.y));
            if (i > 0)
                verify(boxes[i].mapToItem(null, 0, 0).y > boxes[i - 1].mapToItem(null, 0, 0).y);
            compare(boxes[i].mapToItem(win.contentItem, 0, 0).x + 208, win.width);
        }
        // Each box lives about 2 s; the first to leave is the oldest.
        tryVerify(function() { return fixture.findAll(win, "notification").length === 2; }, 4000);
        var left = fixture.findAll(win, "notification");
        verify(findText(left[0], "second"));
        verify(findText(left[1], "third"));
        tryVerify(function() { return fixture.findAll(win, "notification").length === 1; }, 4000);
        verify(findText(fixture.findAll(win, "notification")[0], "third"));
        tryVerify(function() { return fixture.findAll(win, "notification").length === 0; }, 4000);
    }

    // Where controls fill the window below the app bar, an alarm and a notice fold into the chip
    // in the app bar's top row, red for the alarm; a click shows them, the next folds them again.
    function test_noticesFoldIntoAChipWhereEveryPlaceHoldsAControl() {
        var grid = Qt.createQmlObject("import QtQuick 2.9; Grid { columns: 4; "
                                      + "Repeater { model: 16; MouseArea { width: 256; height: 143 } } }",
                                      win.contentItem);
        fixture.notify("Connection to amplifier L lost", 2, "a");
        fixture.notify("L came back with other settings", 1, "");
        var chip = null;
        tryVerify(function() {
            chip = fixture.find(win, "noticeChip");
            return chip !== null && chip.visible;
        }, 2000, "no chip");
        compare(fixture.findAll(win, "notification").filter(function(b) { return b.visible; }).length, 0);
        verify(findText(chip, "2 notices"));
        verify(Qt.colorEqual(chip.color, theme.red01));
        var r = chip.mapToItem(null, 0, 0, chip.width, chip.height);
        verify(r.y + r.height <= 48, "the chip leaves the app bar's top row");
        compare(Math.round(r.x + r.width / 2), Math.round(win.width / 2));
        mouseClick(chip);
        tryVerify(function() {
            return fixture.findAll(win, "notification").filter(function(b) { return b.visible; }).length === 2;
        }, 2000, "the chip shows nothing");
        mouseClick(chip);
        tryVerify(function() {
            return fixture.findAll(win, "notification").filter(function(b) { return b.visible; }).length === 0;
        }, 2000, "the chip folds nothing");
        grid.destroy();
    }

    // A reason takes longer to read than a word: a long text outlasts a short one that came
    // after it, and shows whole in its box.
    function test_aLongNotificationStaysUntilItIsRead() {
        var reason = "Couldn't load project /home/stage/shows/Main hall.vesk: not a VESK project (not a zip archive)";
        fixture.notify(reason);
        fixture.notify("saved");
        var started = Date.now();
        var boxes = fixture.findAll(win, "notification");
        compare(boxes.length, 2);
        tryVerify(function() { return fixture.findAll(win, "notification").length === 1; }, 4000);
        var left = fixture.findAll(win, "notification")[0];
        verify(findText(left, reason));
        var text = null;
        for (var i = 0; i < left.children.length; ++i) {
            if (left.children[i].text === reason)
                text = left.children[i];
        }
        verify(text.contentHeight <= text.height + 0.5 && text.height < left.height, "the text is cut");
        // About 70 ms a character, 6 s here; seen still after 4 s.
        wait(Math.max(0, 4000 - (Date.now() - started)));
        compare(fixture.findAll(win, "notification").length, 1);
        tryVerify(function() { return fixture.findAll(win, "notification").length === 0; }, 6000);
        verify(Date.now() - started >= 5500, "gone after " + (Date.now() - started) + " ms");
    }

    function test_screenHeightSetsAutomaticFactor_data() {
        return [
            { tag: "600", height: 600, factor: 0.75 },
            { tag: "688", height: 688, factor: 1 },
            { tag: "1080", height: 1080, factor: 1 },
            { tag: "1400", height: 1400, factor: 1 },
            { tag: "1440", height: 1440, factor: 1.25 },
            { tag: "0", height: 0, factor: 0.5 },
            { tag: "-1", height: -1, factor: 0.5 }
        ];
    }
    function test_screenHeightSetsAutomaticFactor(data) {
        var timer = H.item(testCase, win, "changeResolutionTimer");
        theme.setDpAutoZoomFactor(0.5);
        timer.screenHeight = data.height;
        timer.restart();
        wait(250);
        compare(theme.dpAutoZoomFactor, 0.5, "not before 500 ms");
        tryCompare(theme, "dpAutoZoomFactor", data.factor, 2000);
        wait(data.factor === 0.5 ? 600 : 0);
        compare(theme.dpAutoZoomFactor, data.factor);
        theme.setDpAutoZoomFactor(1);
    }

    function test_resolutionCheckOnAnotherScreenName() {
        var timer = H.item(testCase, win, "changeResolutionTimer");
        tryVerify(function() { return !timer.running; }, 2000);
        win.currentScreenName = "";
        win.checkScreenResolution();
        verify(win.currentScreenName !== "");
        verify(timer.running);
        compare(timer.screenHeight, 1000);
        // Same screen while the timer runs: postponed, not dropped.
        wait(300);
        win.checkScreenResolution();
        wait(300);
        verify(timer.running);
        tryVerify(function() { return !timer.running; }, 2000);
        win.checkScreenResolution();
        verify(!timer.running);
        compare(theme.dpAutoZoomFactor, 1);
    }

    function test_closeCleanProject() {
        win.close();
        tryCompare(win, "visible", false);
        compare(H.openDialog(win), null);
    }

    function test_closeDirtyProject_data() {
        return [
            { tag: "no", button: "no", quits: 0, actions: ["userActions.ExitWithoutSaving"], open: false },
            { tag: "cancel", button: "cancel", quits: 0, actions: [], open: true },
            { tag: "yes", button: "yes", quits: 0, actions: ["userActions.SaveProject"], open: true }
        ];
    }
    function test_closeDirtyProject(data) {
        fixture.setState("projectTitle", "Amp room");
        fixture.setState("projectFileUri", "/tmp/Amp room.vesk");
        fixture.setState("projectDirtyFlag", true);
        var quits = fixture.quitCount;
        win.close();
        tryVerify(function() { return H.openDialog(win) !== null; });
        verify(win.visible);
        compare(H.item(testCase, H.openDialog(win), "").visible, true);
        var dialog = H.openDialog(win);
        var texts = fixture.findAll(dialog.parent, "yes");
        verify(texts.length === 1);
        H.answer(testCase, win, data.button);
        compare(fixture.quitCount - quits, data.quits);
        compare(H.names(), data.actions);
        if (data.button === "yes") {
            compare(H.lastArgs(), [false, true]);
            compare(H.item(testCase, win, "appBar").closeApplicationAfterSave, true);
        }
        verify(win.visible);
    }

    function test_closeQuestionNamesTheProject() {
        fixture.setState("projectTitle", "Amp room");
        fixture.setState("projectDirtyFlag", true);
        win.close();
        tryVerify(function() { return H.openDialog(win) !== null; });
        var dialog = H.openDialog(win);
        compare(dialog.header, "Helvanor VESK");
        var found = false;
        var all = fixture.findAll(win, "confirmDialog");
        verify(findText(dialog, "Do you want to save changes to \"Amp room\"?"));
        fixture.setState("projectTitle", "Stage");
        verify(findText(dialog, "Do you want to save changes to \"Stage\"?"));
        H.answer(testCase, win, "cancel");
    }

    // Ending while online leaves the amplifiers playing: the question says so.
    function test_closeQuestionOnlineSaysTheAmplifiersPlayOn_data() {
        return [
            { tag: "offline", online: false, text: "Do you want to save changes to \"Amp room\"?" },
            { tag: "online", online: true,
              text: "Do you want to save changes to \"Amp room\"? The amplifiers keep playing with the settings they have now." }
        ];
    }
    function test_closeQuestionOnlineSaysTheAmplifiersPlayOn(data) {
        fixture.setState("projectTitle", "Amp room");
        fixture.setState("online", data.online);
        fixture.setState("projectDirtyFlag", true);
        win.close();
        tryVerify(function() { return H.openDialog(win) !== null; });
        var dialog = H.openDialog(win);
        verify(findText(dialog, data.text), H.visibleTexts(dialog).join("|"));
        H.answer(testCase, win, "cancel");
        fixture.setState("online", false);
    }

    function findText(item, text) {
        if (item.text === text)
            return true;
        for (var i = 0; i < item.children.length; ++i) {
            if (findText(item.children[i], text))
                return true;
        }
        return false;
    }

    function test_loadingMessageShowsAboveEverything() {
        var popup = fixture.find(win, "modelLoading");
        verify(popup !== null);
        verify(!popup.visible);
        fixture.setState("modelLoadingMessage", "loading project...");
        verify(popup.visible);
        verify(findText(popup.contentItem, "loading project..."));
        fixture.setState("modelLoadingMessage", "");
        verify(!popup.visible);
    }

    // Each modal popup is drawn over the window's own "overlay" dimming and no other; the
    // full-window ones have no background, so the screen shows through only that dimming.
    function test_modalPopupsDimWithTheWindowOverlay_data() {
        return [
            { tag: "modelLoading",
              open: function() { fixture.setState("modelLoadingMessage", "loading project..."); },
              close: function() { fixture.setState("modelLoadingMessage", ""); } },
            { tag: "confirmDialog",
              open: function() { fixture.setState("projectDirtyFlag", true); win.close(); },
              close: function() { H.answer(testCase, win, "cancel"); } },
            { tag: "fileMenu",
              open: function() { mouseClick(H.item(testCase, win, "file")); },
              close: function() { H.item(testCase, win, "fileMenu").close(); } },
            { tag: "saveDialogBlocker",
              open: function() { verify(!H.item(testCase, win, "appBar").saveProject()); },
              close: function() { H.item(testCase, win, "saveProjectFileDialog").reject(); } }
        ];
    }
    function test_modalPopupsDimWithTheWindowOverlay(data) {
        fixture.setState("serverApplicationState", ServerApplicationStatusEnum.LOADED);
        waitForRendering(win.contentItem);
        // Bottom right: outside the file menu and the centred question, on the plain screen.
        var px = win.width - 8;
        var py = win.height - 8;
        var before = grabImage(win.overlay).pixel(px, py);
        verify(before.r > 0.1, "a lit screen to dim: " + before);
        compare(fixture.findAll(win, "overlay").length, 0);

        data.open();
        tryVerify(function() { return fixture.findAll(win, "overlay").length === 1; }, 2000, "no window dimming");
        var dim = fixture.findAll(win, "overlay")[0];
        verify(Qt.colorEqual(dim.color, "#AA000000"), "colour " + dim.color);
        verify(dim.visible);
        compare(dim.parent, win.overlay);
        compare(dim.width, win.width);
        compare(dim.height, win.height);
        tryVerify(function() { return dim.opacity === 1; }, 2000);
        waitForRendering(win.contentItem);
        var after = grabImage(win.overlay).pixel(px, py);
        var a = dim.color.a;
        var channels = [[after.r, before.r, dim.color.r], [after.g, before.g, dim.color.g],
                        [after.b, before.b, dim.color.b]];
        for (var i = 0; i < channels.length; ++i) {
            var expected = channels[i][1] * (1 - a) + channels[i][2] * a;
            verify(Math.abs(channels[i][0] - expected) <= 2 / 255,
                   "dimmed " + before + " to " + after + ", not by " + dim.color);
        }
        data.close();
    }

    function test_withoutStateTitleIsTheApplication() {
        win.destroy();
        fixture.resetState(false);
        win = H.createMainWindow(testCase);
        compare(win.title, "Helvanor VESK");
        verify(!fixture.find(win, "modelLoading").visible);
        win.close();
        tryCompare(win, "visible", false);
    }
}
