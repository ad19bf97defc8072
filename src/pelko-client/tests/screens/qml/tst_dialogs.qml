import QtQuick 2.9
import QtTest 1.2
import "ScreenHelpers.js" as H

// The question box and the scene-removal guard in a main window: keys per variant, focus,
// size, header, and when a guarded edit runs.
TestCase {
    id: testCase
    name: "Dialogs"
    when: windowShown

    property var win: null
    property var dialog: null
    property var answers: []

    function init() {
        fixture.resetState(true);
        win = H.createMainWindow(testCase);
        answers = [];
    }

    function cleanup() {
        if (dialog)
            dialog.destroy();
        dialog = null;
        win.destroy();
        win = null;
        wait(0);
    }

    function makeDialog(properties) {
        var component = Qt.createComponent("qrc:/ConfirmDialog.qml");
        dialog = component.createObject(win.contentItem, properties);
        verify(dialog !== null, component.errorString());
        dialog.yes.connect(function() { answers.push("yes"); });
        dialog.no.connect(function() { answers.push("no"); });
        dialog.cancel.connect(function() { answers.push("cancel"); });
        dialog.ok.connect(function() { answers.push("ok"); });
        return dialog;
    }

    function openAndWait() {
        dialog.open();
        tryVerify(function() { return H.openDialog(win) !== null; });
        waitForRendering(win.contentItem);
    }

    function visibleButtons() {
        var box = H.openDialog(win);
        var names = [];
        var keys = ["ok", "yes", "no", "cancel"];
        for (var i = 0; i < keys.length; ++i) {
            if (H.item(testCase, box, keys[i]).visible)
                names.push(keys[i]);
        }
        return names;
    }

    function test_keysPerVariant_data() {
        var all = { supportOk: false, supportYes: true, supportNo: true, supportCancel: true };
        var yesNo = { supportOk: false, supportYes: true, supportNo: true, supportCancel: false };
        var warning = { supportOk: true, supportYes: false, supportNo: false, supportCancel: false };
        return [
            { tag: "default Return", flags: all, key: Qt.Key_Return, answer: ["yes"], buttons: ["yes", "no", "cancel"] },
            { tag: "default Enter", flags: all, key: Qt.Key_Enter, answer: ["yes"], buttons: ["yes", "no", "cancel"] },
            { tag: "default Escape", flags: all, key: Qt.Key_Escape, answer: ["cancel"], buttons: ["yes", "no", "cancel"] },
            { tag: "default Y", flags: all, key: Qt.Key_Y, answer: ["yes"], buttons: ["yes", "no", "cancel"] },
            { tag: "default N", flags: all, key: Qt.Key_N, answer: ["no"], buttons: ["yes", "no", "cancel"] },
            { tag: "yes/no Escape", flags: yesNo, key: Qt.Key_Escape, answer: ["no"], buttons: ["yes", "no"] },
            { tag: "yes/no Return", flags: yesNo, key: Qt.Key_Return, answer: ["yes"], buttons: ["yes", "no"] },
            { tag: "warning Return", flags: warning, key: Qt.Key_Return, answer: ["ok"], buttons: ["ok"] },
            { tag: "warning Enter", flags: warning, key: Qt.Key_Enter, answer: ["ok"], buttons: ["ok"] },
            { tag: "warning Escape", flags: warning, key: Qt.Key_Escape, answer: ["ok"], buttons: ["ok"] },
            { tag: "warning Y", flags: warning, key: Qt.Key_Y, answer: [], buttons: ["ok"] },
            { tag: "warning N", flags: warning, key: Qt.Key_N, answer: [], buttons: ["ok"] }
        ];
    }
    function test_keysPerVariant(data) {
        makeDialog(data.flags);
        openAndWait();
        compare(visibleButtons(), data.buttons);
        keyClick(data.key);
        compare(answers, data.answer);
        compare(H.openDialog(win) === null, data.answer.length > 0, "closes after an answer only");
        dialog.close();
    }

    function test_focusOnNoAnswersNo() {
        makeDialog({});
        openAndWait();
        keyClick(Qt.Key_Tab);
        verify(H.item(testCase, H.openDialog(win), "no").activeFocus);
        keyClick(Qt.Key_Return);
        compare(answers, ["no"]);
    }

    function test_tabPassesHiddenButtons() {
        makeDialog({ supportCancel: false });
        openAndWait();
        var box = H.openDialog(win);
        keyClick(Qt.Key_Tab);
        verify(H.item(testCase, box, "no").activeFocus);
        keyClick(Qt.Key_Tab);
        verify(H.item(testCase, box, "yes").activeFocus, "cancel is hidden: back to yes");
        dialog.close();
    }

    function test_clickAnswersThenCloses_data() {
        return [ { tag: "yes" }, { tag: "no" }, { tag: "cancel" } ];
    }
    function test_clickAnswersThenCloses(data) {
        makeDialog({});
        var closedAtAnswer = [];
        dialog[data.tag].connect(function() { closedAtAnswer.push(H.openDialog(win) === null); });
        openAndWait();
        H.answer(testCase, win, data.tag);
        compare(answers, [data.tag]);
        compare(closedAtAnswer, [false], "the signal comes before the close");
    }

    function test_boxGrowsWithTextAndCentres() {
        makeDialog({ text: "short" });
        openAndWait();
        var box = H.openDialog(win);
        compare(box.width, 480);
        var shortHeight = box.height;
        var message = "";
        for (var i = 0; i < 8; ++i)
            message += "A long message that has to wrap over several lines. ";
        dialog.text = message;
        waitForRendering(win.contentItem);
        verify(box.height > shortHeight + 3 * 12, box.height + " " + shortHeight);
        var p = box.mapToItem(null, 0, 0);
        compare(Math.round(p.x + box.width / 2), Math.round(win.width / 2));
        compare(Math.round(p.y + box.height / 2), Math.round(win.height / 2));
        // The screen's gray07 is darker under the overlay's dimming.
        var dim = grabImage(win.overlay).pixel(5, win.overlay.height - 5);
        verify(dim.r < 0x32 / 255 && dim.r > 0, "dimmed " + dim);
        dialog.close();
    }

    function test_headerDefaultAndOwnTitle() {
        makeDialog({});
        compare(dialog.title, "Helvanor VESK");
        var other = Qt.createComponent("qrc:/ConfirmDialog.qml").createObject(win.contentItem, { title: "Other" });
        compare(other.title, "Other");
        compare(dialog.title, "Helvanor VESK");
        other.destroy();
    }

    function test_modalClickOutsideKeepsIt() {
        makeDialog({});
        openAndWait();
        mouseClick(win.contentItem, 10, 10);
        verify(H.openDialog(win) !== null);
        compare(answers, []);
        dialog.close();
    }

    // Scene removal: the host declares applicationState, as a screen does.
    function makeGuard() {
        var component = Qt.createComponent("qrc:/SceneRemovalConfirmDialog.qml");
        verify(component.status === Component.Ready, component.errorString());
        var host = Qt.createQmlObject(
            'import QtQuick 2.9; import QuibelClient.ModelQmlBridge 1.0; import "qrc:/" as Client; Item {'
            + ' property alias guard: guard;'
            + ' QbEntityProxy { id: applicationState; entityAlias: APP.ALIAS_APPLICATIONSTATE }'
            + ' Client.SceneRemovalConfirmDialog { id: guard } }', win.contentItem, "SceneHost");
        return host;
    }

    function test_sceneRemoval_data() {
        return [
            { tag: "no scenes", scenes: false, button: "", runs: ["first"] },
            { tag: "yes", scenes: true, button: "yes", runs: ["first"] },
            { tag: "no", scenes: true, button: "no", runs: [] }
        ];
    }
    function test_sceneRemoval(data) {
        fixture.setState("scenesConfigured", data.scenes);
        var host = makeGuard();
        var runs = [];
        host.guard.show(function() { runs.push("first"); });
        if (data.button !== "") {
            compare(runs, [], "asks before it runs");
            H.answer(testCase, win, data.button);
        } else {
            compare(H.openDialog(win), null);
        }
        compare(runs, data.runs);
        // A later, unrelated YES runs only what that later show stored.
        if (data.scenes) {
            host.guard.show(function() { runs.push("second"); });
            H.answer(testCase, win, "yes");
            compare(runs, data.runs.concat(["second"]));
        }
        host.destroy();
    }

    function test_sceneRemovalLaterShowWins() {
        fixture.setState("scenesConfigured", true);
        var host = makeGuard();
        var runs = [];
        host.guard.show(function() { runs.push("first"); });
        host.guard.show(function() { runs.push("second"); });
        H.answer(testCase, win, "yes");
        compare(runs, ["second"]);
        keyClick(Qt.Key_Y);
        compare(runs, ["second"]);
        host.destroy();
    }

    function test_sceneRemovalQuestionText() {
        fixture.setState("scenesConfigured", true);
        var host = makeGuard();
        host.guard.show(function() {});
        tryVerify(function() { return H.openDialog(win) !== null; });
        verify(H.visibleTexts(H.openDialog(win)).indexOf(
            "This change will also remove all scenes of the project. Continue?") >= 0);
        compare(visibleButtons(), ["yes", "no"]);
        keyClick(Qt.Key_Escape);
        tryVerify(function() { return H.openDialog(win) === null; });
        host.destroy();
    }
}
