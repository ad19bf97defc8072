import QtQuick 2.9
import QtTest 1.2
import Pelko.Enums 1.0
import "ScreenHelpers.js" as H

// The app bar in the main window against the action log: the file commands with their
// save-first intents, the file dialogs, online and standby, navigation and shortcuts.
TestCase {
    id: testCase
    name: "AppBar"
    when: windowShown

    property var win: null
    property int quits: 0

    function init() {
        fixture.resetState(true);
        fixture.setState("projectTitle", "Amp room");
        fixture.setState("serverApplicationState", ServerApplicationStatusEnum.LOADED);
        win = H.createMainWindow(testCase);
        fixture.clearActions();
        quits = fixture.quitCount;
    }

    function cleanup() {
        var dialogs = ["loadProjectFileDialog", "saveProjectFileDialog"];
        for (var i = 0; i < dialogs.length; ++i) {
            var d = fixture.find(win, dialogs[i]);
            if (d && d.visible)
                d.reject();
        }
        win.destroy();
        win = null;
        wait(0);
    }

    function el(key) { return H.item(testCase, win, key); }
    function press(key) { el(key).clicked(); }
    function dialogShown(key) { return el(key).visible; }
    function quitsSince() { return fixture.quitCount - quits; }
    function dirty(withFile) {
        fixture.setState("projectDirtyFlag", true);
        fixture.setState("projectFileUri", withFile ? "/tmp/Amp room.vesk" : "");
    }
    function acceptSave() {
        var d = el("saveProjectFileDialog");
        verify(d.visible, "save dialog");
        d.accepted();
        verify(!d.visible);
    }

    function test_newCleanCreatesAtOnce() {
        press("newProject");
        compare(H.names(), ["userActions.CreateNewProject"]);
        compare(H.openDialog(win), null);
    }

    function test_newDirty_data() {
        return [
            { tag: "yes", button: "yes", names: ["userActions.SaveProject"], args: [true, false] },
            { tag: "no", button: "no", names: ["userActions.CreateNewProject"], args: [] },
            { tag: "cancel", button: "cancel", names: [], args: [] }
        ];
    }
    function test_newDirty(data) {
        dirty(true);
        press("newProject");
        H.answer(testCase, win, data.button);
        compare(H.names(), data.names);
        compare(H.lastArgs(), data.args);
        // Once that save is answered, a plain save carries no intent.
        fixture.loadSaveSuccess();
        fixture.clearActions();
        press("saveProject");
        compare(H.lastArgs(), [false, false]);
    }

    function test_newDirtyWithoutFileSavesAs() {
        dirty(false);
        press("newProject");
        H.answer(testCase, win, "yes");
        compare(H.names(), []);
        verify(dialogShown("saveProjectFileDialog"));
        acceptSave();
        compare(H.names(), ["userActions.SaveProjectAs"]);
        compare(H.lastArgs().slice(1), [true, false]);
    }

    // The recent projects, newest first; choosing one loads it, after the save asked for first.
    function recent() {
        fixture.setState("recentProjects", ["/shows/second.vesk", "/shows/first.vesk"]);
        fixture.setState("recentProjectLabels", ["second", "first (missing)"]);
    }
    function test_recentProjectsListedNewestFirst() {
        recent();
        mouseClick(el("file"));
        var menu = el("fileMenu");
        tryCompare(menu, "opened", true);
        var texts = H.visibleTexts(menu.contentItem);
        verify(texts.indexOf("Recent Projects") >= 0, texts.join("|"));
        compare(el("recent_0").label, "second");
        compare(el("recent_1").label, "first (missing)");
        verify(el("recent_0").mapToItem(null, 0, 0).y < el("recent_1").mapToItem(null, 0, 0).y);
        // Everything of the menu stays clear of its bottom entries.
        verify(el("recent_1").mapToItem(null, 0, el("recent_1").height).y <= el("version").mapToItem(null, 0, 0).y);
        fixture.clearActions();
        mouseClick(el("recent_1"));
        tryCompare(menu, "visible", false);
        compare(H.names(), ["userActions.LoadRecentProject"]);
        compare(H.lastArgs(), ["/shows/first.vesk"]);
    }
    // All eight, with undo and redo shown, stay clear of the menu's bottom entries.
    function test_fullMenuFits() {
        var paths = [], labels = [];
        for (var i = 0; i < 8; ++i) {
            paths.push("/shows/" + i + ".vesk");
            labels.push("show " + i);
        }
        fixture.setState("recentProjects", paths);
        fixture.setState("recentProjectLabels", labels);
        fixture.setState("undoLabel", "level");
        fixture.setState("redoLabel", "delay");
        mouseClick(el("file"));
        tryCompare(el("fileMenu"), "opened", true);
        verify(el("recent_7").visible);
        verify(el("recent_7").mapToItem(null, 0, el("recent_7").height).y <= el("version").mapToItem(null, 0, 0).y);
        keyClick(Qt.Key_Escape);
    }

    // Undo and redo by their keys and by the file menu entries that name them.
    function test_undoRedoKeys_data() {
        return [
            { tag: "Ctrl+Z", key: Qt.Key_Z, modifiers: Qt.ControlModifier, name: "userActions.Undo" },
            { tag: "Ctrl+Shift+Z", key: Qt.Key_Z, modifiers: Qt.ControlModifier | Qt.ShiftModifier, name: "userActions.Redo" },
            { tag: "Ctrl+Y", key: Qt.Key_Y, modifiers: Qt.ControlModifier, name: "userActions.Redo" }
        ];
    }
    function test_undoRedoKeys(data) {
        keyClick(data.key, data.modifiers);
        compare(H.names(), [data.name]);
    }
    function test_undoRedoEntries() {
        mouseClick(el("file"));
        tryCompare(el("fileMenu"), "opened", true);
        // Opening asks what undo and redo would do and whether the recent files are there; with
        // nothing to undo, neither entry shows.
        compare(H.names(), ["userActions.RefreshHistory", "userActions.RefreshRecentProjects"]);
        verify(!el("undo").visible);
        verify(!el("redo").visible);
        fixture.setState("undoLabel", "level");
        fixture.setState("redoLabel", "EQ band");
        compare(el("undo").label, "Undo: level");
        compare(el("redo").label, "Redo: EQ band");
        fixture.clearActions();
        waitForRendering(el("fileMenu").contentItem);
        mouseClick(el("undo"));
        tryCompare(el("fileMenu"), "visible", false);
        compare(H.names(), ["userActions.Undo"]);
    }

    function test_recentProjectsNoneNoTitle() {
        mouseClick(el("file"));
        tryCompare(el("fileMenu"), "opened", true);
        verify(H.visibleTexts(el("fileMenu").contentItem).indexOf("Recent Projects") < 0);
        keyClick(Qt.Key_Escape);
    }
    function test_recentProjectDirty_data() {
        return [ { tag: "yes", button: "yes" }, { tag: "no", button: "no" } ];
    }
    function test_recentProjectDirty(data) {
        recent();
        dirty(true);
        press("recent_0");
        H.answer(testCase, win, data.button);
        if (data.button === "yes") {
            // Loaded only once the save has succeeded.
            compare(H.names(), ["userActions.SaveProject"]);
            fixture.clearActions();
            wait(50);
            compare(H.names(), []);
            fixture.loadSaveSuccess();
        }
        tryVerify(function() { return H.names().length > 0; });
        compare(H.names(), ["userActions.LoadRecentProject"]);
        compare(H.lastArgs(), ["/shows/second.vesk"]);
    }

    function test_loadClean() {
        press("loadProject");
        verify(dialogShown("loadProjectFileDialog"));
        compare(H.names(), []);
        el("loadProjectFileDialog").accepted();
        compare(H.names(), ["userActions.LoadProject"]);
        verify(!dialogShown("loadProjectFileDialog"));
    }

    function test_loadDirtyNoFileYes_data() {
        return [ { tag: "success", success: true }, { tag: "failure", success: false } ];
    }
    function test_loadDirtyNoFileYes(data) {
        dirty(false);
        press("loadProject");
        H.answer(testCase, win, "yes");
        acceptSave();
        compare(H.names(), ["userActions.SaveProjectAs"]);
        compare(H.lastArgs().slice(1), [false, false]);
        verify(!dialogShown("loadProjectFileDialog"), "not before the save is answered");
        if (data.success)
            fixture.loadSaveSuccess();
        else
            fixture.loadSaveFailure();
        compare(dialogShown("loadProjectFileDialog"), data.success);
    }

    function test_loadDirtyNoOpensDialog() {
        dirty(true);
        press("loadProject");
        H.answer(testCase, win, "no");
        verify(dialogShown("loadProjectFileDialog"));
        compare(H.names(), []);
    }

    function test_cancelledSaveDialogDropsEveryIntent_data() {
        return [ { tag: "load", command: "loadProject" }, { tag: "new", command: "newProject" },
                 { tag: "exit", command: "exit" } ];
    }
    function test_cancelledSaveDialogDropsEveryIntent(data) {
        dirty(false);
        press(data.command);
        H.answer(testCase, win, "yes");
        verify(dialogShown("saveProjectFileDialog"));
        el("saveProjectFileDialog").reject();
        verify(!dialogShown("saveProjectFileDialog"));
        compare(H.names(), []);
        fixture.loadSaveSuccess();
        verify(!dialogShown("loadProjectFileDialog"));
        compare(quitsSince(), 0);
        fixture.setState("projectFileUri", "/tmp/Amp room.vesk");
        press("saveProject");
        compare(H.names(), ["userActions.SaveProject"]);
        compare(H.lastArgs(), [false, false]);
    }

    function test_failureClearsAllIntents() {
        dirty(true);
        press("newProject");
        H.answer(testCase, win, "yes");
        compare(H.lastArgs(), [true, false]);
        fixture.loadSaveFailure();
        press("exit");
        H.answer(testCase, win, "yes");
        compare(H.lastArgs(), [false, true]);
        fixture.loadSaveFailure();
        verify(!el("appBar").closeApplicationAfterSave);
        fixture.clearActions();
        press("saveProject");
        compare(H.lastArgs(), [false, false]);
        compare(quitsSince(), 0);
    }

    function test_exit_data() {
        return [
            { tag: "clean", dirty: false, button: "", quits: 1, names: [] },
            { tag: "dirty no", dirty: true, button: "no", quits: 0, names: ["userActions.ExitWithoutSaving"] },
            { tag: "dirty cancel", dirty: true, button: "cancel", quits: 0, names: [] },
            { tag: "dirty yes", dirty: true, button: "yes", quits: 0, names: ["userActions.SaveProject"] }
        ];
    }
    function test_exit(data) {
        if (data.dirty)
            dirty(true);
        press("exit");
        if (data.button !== "")
            H.answer(testCase, win, data.button);
        compare(quitsSince(), data.quits);
        compare(H.names(), data.names);
        if (data.button === "yes")
            compare(H.lastArgs(), [false, true]);
    }

    function test_saveProjectResult() {
        var bar = el("appBar");
        fixture.setState("projectFileUri", "/tmp/Amp room.vesk");
        compare(bar.saveProject(), true);
        compare(H.names(), ["userActions.SaveProject"]);
        fixture.setState("projectFileUri", "");
        compare(bar.saveProject(), false);
        verify(dialogShown("saveProjectFileDialog"));
        compare(H.names(), ["userActions.SaveProject"]);
    }

    function test_fileDialogsAndTheirBlockers() {
        // The folder the application state names, which exists.
        fixture.setState("projectFolder", "file:///tmp");
        press("saveAsProject");
        var save = el("saveProjectFileDialog");
        verify(save.visible);
        compare(save.title, "Save project as");
        compare(save.nameFilters, ["Helvanor VESK Project (*.vesk)"]);
        compare(save.selectExisting, false);
        compare(save.folder.toString(), "file:///tmp");
        compare(save.defaultSuffix, "vesk");
        // The blocker sits over the whole window and takes the clicks.
        mouseClick(el("file"));
        verify(!el("fileMenu").visible);
        save.reject();
        press("loadProject");
        var load = el("loadProjectFileDialog");
        verify(load.visible);
        compare(load.title, "Please choose project file");
        compare(load.nameFilters, ["Helvanor VESK Project (*.vesk)"]);
        compare(load.selectExisting, true);
        compare(load.folder.toString(), "file:///tmp");
        load.reject();
        compare(H.names(), []);
    }

    function goOnlineDialog() {
        var all = fixture.findAll(win, "goOnlineDialog");
        for (var i = 0; i < all.length; ++i)
            if (all[i].visible)
                return all[i];
        return null;
    }

    function test_online_data() {
        return [
            { tag: "online", online: true, differs: false, answer: "", names: ["userActions.GoOffline"], args: [] },
            // An amplifier not read: no default, and Return answers nothing.
            { tag: "return takes nothing while one is not read", online: false, differs: true, unread: "Not read: Delay Tower.",
              answer: Qt.Key_Return, names: [], args: [], stays: true },
            { tag: "read while one is not read", online: false, differs: true, unread: "Not read: Delay Tower.",
              answer: "read", names: ["userActions.GoOnline"], args: [false] },
            { tag: "read", online: false, differs: true, answer: "read", names: ["userActions.GoOnline"], args: [false] },
            { tag: "write", online: false, differs: true, answer: "write", names: ["userActions.GoOnline"], args: [true] },
            { tag: "cancel", online: false, differs: true, answer: "cancel", names: [], args: [] },
            { tag: "return reads when one differs", online: false, differs: true, answer: Qt.Key_Return,
              names: ["userActions.GoOnline"], args: [false] },
            { tag: "return writes when none differs", online: false, differs: false, answer: Qt.Key_Return,
              names: ["userActions.GoOnline"], args: [true] },
            { tag: "escape", online: false, differs: true, answer: Qt.Key_Escape, names: [], args: [] }
        ];
    }
    function test_online(data) {
        fixture.setState("online", data.online);
        mouseClick(el("online"));
        if (data.answer === "") {
            compare(goOnlineDialog(), null);
            compare(H.names(), data.names);
            return;
        }
        // The amplifiers are read first; until then the question waits.
        tryVerify(function() { return goOnlineDialog() !== null; });
        compare(H.names(), ["userActions.PreviewGoOnline"]);
        fixture.setState("goOnlinePreviewPending", true);
        fixture.setState("goOnlinePreviewProgress", "");
        verify(H.visibleTexts(goOnlineDialog()).indexOf("Reading the amplifiers...") >= 0);
        fixture.setState("goOnlinePreviewProgress", "Reading the amplifiers... 1 of 3");
        verify(H.visibleTexts(goOnlineDialog()).indexOf("Reading the amplifiers... 1 of 3") >= 0);
        keyClick(Qt.Key_Return);
        verify(goOnlineDialog() !== null);
        fixture.clearActions();
        var differing = "differs: level A: project -6.5 dB, amplifier 0.0 dB; PEQ B band 2 gain: project 0.0 dB, amplifier 4.5 dB";
        fixture.setState("goOnlinePreviewNames", ["Stage Left", "Front Fill", "Delay Tower"]);
        fixture.setState("goOnlinePreviewStates", [data.differs ? differing : "same", "same", "not present"]);
        fixture.setState("goOnlinePreviewDetails", [data.differs ? "level A: project -6.5 dB, amplifier 0.0 dB\nPEQ B band 2 gain: project 0.0 dB, amplifier 4.5 dB" : "", "", ""]);
        fixture.setState("goOnlinePreviewDiffers", data.differs);
        fixture.setState("goOnlinePreviewUnread", data.unread || "");
        fixture.setState("goOnlinePreviewPending", false);
        // The list makes its rows on its next layout.
        tryVerify(function() { return H.visibleTexts(goOnlineDialog()).indexOf("Stage Left") >= 0; });
        var texts = H.visibleTexts(goOnlineDialog());
        verify(texts.indexOf(data.differs ? differing : "same") >= 0);
        verify(texts.indexOf("Delay Tower") >= 0 && texts.indexOf("not present") >= 0);
        verify(texts.indexOf("Read from amplifiers") >= 0 && texts.indexOf("Write project to amplifiers") >= 0);
        compare(texts.indexOf("Not read: Delay Tower.") >= 0, !!data.unread);
        compare(fixture.find(goOnlineDialog(), "read").selected, data.differs && !data.unread);
        compare(fixture.find(goOnlineDialog(), "write").selected, !data.differs && !data.unread);
        if (typeof data.answer === "string")
            mouseClick(fixture.find(goOnlineDialog(), data.answer));
        else
            keyClick(data.answer);
        if (data.stays) {
            wait(100);
            verify(goOnlineDialog() !== null);
            compare(H.names(), []);
            keyClick(Qt.Key_Escape);
        }
        tryVerify(function() { return goOnlineDialog() === null; });
        compare(H.names(), data.names);
        compare(H.lastArgs(), data.args);
    }

    function test_power() {
        verify(!el("power").visible);
        fixture.setState("standbyVisible", true);
        verify(el("power").visible);
        fixture.setState("standby", true);
        compare(el("power").power, false);
        mouseClick(el("power"));
        compare(H.lastArgs(), [false]);
        fixture.setState("standby", false);
        compare(el("power").power, true);
        mouseClick(el("power"));
        compare(H.names(), ["userActions.SetStandby", "userActions.SetStandby"]);
        compare(H.lastArgs(), [true]);
    }

    function test_navigation_data() {
        return [
            { tag: "rack", action: "userActions.SwitchToRackScreen", screens: [ScreenEnum.RACK] },
            { tag: "amplifier", action: "userActions.SwitchToAmplifierScreen", screens: [ScreenEnum.AMPLIFIER] },
            { tag: "configuration", action: "userActions.SwitchToConfigGroupScreen",
              screens: [ScreenEnum.CONFIGGROUP, ScreenEnum.CONFIGGROUPPEQ] },
            { tag: "controls", action: "userActions.SwitchToControlGroupScreen", screens: [ScreenEnum.CONTROLGROUP] },
            { tag: "operate", action: "userActions.SwitchToOperateScreen", screens: [ScreenEnum.OPERATE, ScreenEnum.OPERATEPEQ] },
            { tag: "supervision", action: "userActions.SwitchToSupervisionScreen", screens: [ScreenEnum.SUPERVISION] }
        ];
    }
    function test_navigation(data) {
        var button = el(data.tag);
        compare(button.test_appbar_button, data.tag);
        mouseClick(button);
        compare(H.names(), [data.action]);
        for (var s = ScreenEnum.NONE; s <= ScreenEnum.SUPERVISION; ++s) {
            fixture.setState("activeScreen", s);
            compare(el(data.tag).selected, data.screens.indexOf(s) >= 0, "screen " + s);
        }
    }

    function test_navigationTexts() {
        var labels = ["Rack", "Amplifier", "Configuration", "Controls", "Operation", "Supervision"];
        var keys = ["rack", "amplifier", "configuration", "controls", "operate", "supervision"];
        var icons = ["rack", "amp", "configuration", "control", "operate", "supervision"];
        for (var i = 0; i < keys.length; ++i) {
            compare(el(keys[i]).label, labels[i]);
            compare(el(keys[i]).iconKey, icons[i]);
            // The client's own icon table draws every key the bar asks for.
            var icon = findIcon(el(keys[i]));
            verify(icon !== null);
            tryCompare(icon, "status", Image.Ready);
        }
        compare(el("file").label, "\u2630 File");
    }

    function findIcon(item) {
        if (item.sizeClass !== undefined && item.status !== undefined)
            return item;
        for (var i = 0; i < item.children.length; ++i) {
            var found = findIcon(item.children[i]);
            if (found)
                return found;
        }
        return null;
    }

    function test_fileMenu() {
        fixture.setState("version", "1.0.0");
        mouseClick(el("file"));
        var menu = el("fileMenu");
        tryCompare(menu, "opened", true);
        compare(menu.y, 48);
        compare(menu.width, 256);
        compare(menu.height, win.height - 48);
        verify(el("newProject").activeFocus);
        var texts = H.visibleTexts(menu.contentItem);
        var expected = ["New", "Load", "Save", "Save As", "Version: 1.0.0", "Settings", "Quick Start Guide", "Exit"];
        fixture.clearActions();
        for (var i = 0; i < expected.length; ++i)
            verify(texts.indexOf(expected[i]) >= 0, expected[i]);
        mouseClick(el("settings"));
        verify(el("settingsPanel").visible);
        compare(menu.width, 768);
        verify(el("settings").selected);
        keyClick(Qt.Key_Escape);
        tryCompare(menu, "visible", false);
        verify(!el("settingsPanel").visible);
        mouseClick(el("file"));
        tryCompare(menu, "opened", true);
        compare(menu.width, 256);
        press("saveAsProject");
        verify(!menu.visible || !menu.opened);
        el("saveProjectFileDialog").reject();
    }

    // Opened from the sliding file menu, the question takes the keys at once, also after the
    // menu's closing transition has ended.
    // No launcher on the desktop (no xdg-open on the path): a message names the file instead.
    function test_helpWithoutViewerNamesTheFile() {
        fixture.setState("helpFilePath", "file:///opt/Helvanor%20VESK/share/QuickStartGuide.pdf");
        var path = fixture.setEnvironment("PATH", "/nonexistent");
        press("help");
        fixture.setEnvironment("PATH", path);
        var message = el("helpNotShown");
        tryVerify(function() { return H.openDialog(win) !== null; }, 2000, "no message");
        compare(message.text, "No program to show the Quick Start Guide was found. It is the file "
                + "/opt/Helvanor VESK/share/QuickStartGuide.pdf.");
        H.answer(testCase, win, "ok");
        tryVerify(function() { return H.openDialog(win) === null; });
        compare(H.names(), []);
    }

    // File, Exit while online: the question says the amplifiers play on.
    function test_exitQuestionOnline() {
        dirty(true);
        fixture.setState("projectTitle", "Amp room");
        fixture.setState("online", true);
        var menu = el("fileMenu");
        mouseClick(el("file"));
        tryCompare(menu, "opened", true);
        mouseClick(el("exit"));
        tryVerify(function() { return H.openDialog(win) !== null; }, 2000, "no question");
        verify(H.visibleTexts(H.openDialog(win)).indexOf("Do you want to save changes to \"Amp room\"? "
                   + "The amplifiers keep playing with the settings they have now.") >= 0,
               H.visibleTexts(H.openDialog(win)).join("|"));
        keyClick(Qt.Key_Escape);
        tryVerify(function() { return H.openDialog(win) === null; });
        fixture.setState("online", false);
    }

    // The guide goes to xdg-open, whose exit status is watched: 3 (no program opens PDFs) and
    // any other failure name the file; 0 says nothing.
    function test_guideOpenerExitStatus_data() {
        return [
            { tag: "shown", status: 0, message: "" },
            { tag: "no viewer", status: 3,
              message: "No program to show the Quick Start Guide was found. It is the file /opt/Helvanor VESK/share/QuickStartGuide.pdf." },
            { tag: "failed", status: 4,
              message: "The Quick Start Guide could not be shown. It is the file /opt/Helvanor VESK/share/QuickStartGuide.pdf." }
        ];
    }
    function test_guideOpenerExitStatus(data) {
        fixture.setState("helpFilePath", "file:///opt/Helvanor%20VESK/share/QuickStartGuide.pdf");
        var folder = fixture.writeProgram("xdg-open", "printf '%s' \"$1\" > \"$0.args\"; exit " + data.status);
        var path = fixture.setEnvironment("PATH", folder);
        press("help");
        fixture.setEnvironment("PATH", path);
        tryVerify(function() { return fixture.programArguments("xdg-open") === "/opt/Helvanor VESK/share/QuickStartGuide.pdf"; },
                  5000, "xdg-open did not get the guide: " + fixture.programArguments("xdg-open"));
        if (data.message === "") {
            wait(500);
            compare(H.openDialog(win), null);
            return;
        }
        tryVerify(function() { return H.openDialog(win) !== null; }, 5000, "no message");
        compare(el("helpNotShown").text, data.message);
        H.answer(testCase, win, "ok");
        tryVerify(function() { return H.openDialog(win) === null; });
    }

    function test_fileMenuQuestionsAnswerKeys_data() {
        var yes = ["userActions.SaveProject"];
        return [
            { tag: "new Y", entry: "newProject", key: Qt.Key_Y, names: yes, quits: 0, loadDialog: false },
            { tag: "new N", entry: "newProject", key: Qt.Key_N, names: ["userActions.CreateNewProject"], quits: 0, loadDialog: false },
            { tag: "new Escape", entry: "newProject", key: Qt.Key_Escape, names: [], quits: 0, loadDialog: false },
            { tag: "load Y", entry: "loadProject", key: Qt.Key_Y, names: yes, quits: 0, loadDialog: false },
            { tag: "load N", entry: "loadProject", key: Qt.Key_N, names: [], quits: 0, loadDialog: true },
            { tag: "load Escape", entry: "loadProject", key: Qt.Key_Escape, names: [], quits: 0, loadDialog: false },
            { tag: "exit Y", entry: "exit", key: Qt.Key_Y, names: yes, quits: 0, loadDialog: false },
            { tag: "exit N", entry: "exit", key: Qt.Key_N, names: ["userActions.ExitWithoutSaving"], quits: 0, loadDialog: false },
            { tag: "exit Escape", entry: "exit", key: Qt.Key_Escape, names: [], quits: 0, loadDialog: false }
        ];
    }
    function test_fileMenuQuestionsAnswerKeys(data) {
        dirty(true);
        var menu = el("fileMenu");
        mouseClick(el("file"));
        tryCompare(menu, "opened", true);
        fixture.clearActions(); // what undo and redo would do, asked on opening
        mouseClick(el(data.entry));
        tryVerify(function() { return H.openDialog(win) !== null; }, 2000, "no question");
        tryCompare(menu, "visible", false);
        keyClick(data.key);
        tryVerify(function() { return H.openDialog(win) === null; }, 2000, "the question ignored the key");
        compare(H.names(), data.names);
        compare(quitsSince(), data.quits);
        compare(dialogShown("loadProjectFileDialog"), data.loadDialog);
    }

    // After a question from the file menu is put away with Escape, the pointer rests where the
    // menu entry was, over the first tiles: exactly one tile shows as selected, by its pixels.
    function test_oneSelectedTileAfterEscape_data() {
        return [
            { tag: "new", entry: "newProject", question: true },
            { tag: "load", entry: "loadProject", question: true },
            { tag: "exit", entry: "exit", question: true },
            { tag: "menu alone", entry: "newProject", question: false }
        ];
    }
    function test_oneSelectedTileAfterEscape(data) {
        dirty(true);
        fixture.setState("activeScreen", ScreenEnum.CONTROLGROUP);
        var menu = el("fileMenu");
        mouseClick(el("file"));
        tryCompare(menu, "opened", true);
        if (data.question) {
            mouseClick(el(data.entry));
            tryVerify(function() { return H.openDialog(win) !== null; }, 2000, "no question");
            tryCompare(menu, "visible", false);
        } else {
            // Over the entry, without taking it: Escape closes the menu itself.
            mouseMove(el(data.entry), el(data.entry).width / 2, el(data.entry).height / 2);
        }
        keyClick(Qt.Key_Escape);
        tryVerify(function() { return H.openDialog(win) === null && !menu.visible; }, 2000, "still open");
        // Opening the menu asks for the undo labels and the recent files; Escape sends nothing
        // further.
        compare(H.names(), ["userActions.RefreshHistory", "userActions.RefreshRecentProjects"]);
        wait(100);
        compare(litTiles(), ["controls"]);

        // A pointer that moves over a tile still gives it the hover look (no bottom line).
        var rack = el("rack");
        mouseMove(rack, 20, 20);
        mouseMove(rack, 24, 22);
        tryVerify(function() { return tileLook(rack).fill; }, 2000, "no hover on a moving pointer");
        verify(!tileLook(rack).line);
        compare(litTiles(), ["rack", "controls"]);
    }

    // The look of a tile by its pixels: the accent fill at a corner clear of icon and label, the
    // accent line along its bottom.
    function tileLook(tile) {
        var bar = el("appBar");
        var image = grabImage(bar);
        var p = tile.mapToItem(bar, 0, 0);
        var fill = Qt.colorEqual(image.pixel(p.x + 6, p.y + 6), theme.accentColor2);
        var line = Qt.colorEqual(image.pixel(p.x + tile.width / 2, p.y + tile.height - 2), theme.accentColor1);
        return { fill: fill, line: line };
    }
    function litTiles() {
        var keys = ["rack", "amplifier", "configuration", "controls", "operate", "supervision"];
        var lit = [];
        for (var i = 0; i < keys.length; ++i) {
            var look = tileLook(el(keys[i]));
            if (look.fill || look.line)
                lit.push(keys[i]);
        }
        return lit;
    }

    function test_saveShortcutWithoutFileOpensDialog() {
        win.requestActivate();
        keySequence(StandardKey.Save);
        verify(dialogShown("saveProjectFileDialog"));
        el("saveProjectFileDialog").reject();
        compare(H.names(), []);
        // The file dialog was a window of its own; shortcuts act in the active window.
        win.requestActivate();
        tryCompare(win, "active", true);
        fixture.setState("projectFileUri", "/tmp/Amp room.vesk");
        keySequence(StandardKey.Save);
        compare(H.names(), ["userActions.SaveProject"]);
        keySequence(StandardKey.New);
        compare(H.names(), ["userActions.SaveProject", "userActions.CreateNewProject"]);
    }

    function test_saveQuestionsNameTheProject_data() {
        return [ { tag: "new", command: "newProject" }, { tag: "load", command: "loadProject" },
                 { tag: "exit", command: "exit" } ];
    }
    function test_saveQuestionsNameTheProject(data) {
        dirty(true);
        press(data.command);
        tryVerify(function() { return H.openDialog(win) !== null; });
        verify(H.visibleTexts(H.openDialog(win)).indexOf("Do you want to save changes to \"Amp room\"?") >= 0);
        fixture.setState("projectTitle", "Stage");
        verify(H.visibleTexts(H.openDialog(win)).indexOf("Do you want to save changes to \"Stage\"?") >= 0);
        H.answer(testCase, win, "cancel");
        compare(H.names(), []);
    }
}
