import QtQuick 2.9
import QtQuick.Window 2.2
import QtQuick.Controls 2.3
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.Control 1.0
import Pelko.Enums 1.0

// The one application window: fonts, theme, app bar, the active screen and the overlays.
// Which screen shows is decided by the action handlers; the window only follows the state.
ApplicationWindow {
    id: rootWindow

    readonly property string test_key: "mainWindow"
    property string currentScreenName: ""

    visible: true
    color: "black"
    width: theme.dp(1024)
    minimumWidth: theme.dp(1024)
    height: theme.dp(688)
    minimumHeight: theme.dp(688)
    // "stage* - Helvanor VESK" while the project has unsaved changes.
    title: applicationState.data && applicationState.data.projectTitle !== ""
           ? applicationState.data.projectTitle + (applicationState.data.projectDirtyFlag ? "*" : "")
             + " - " + APP.APP_APPLICATIONTITLE
           : APP.APP_APPLICATIONTITLE

    header: appBarLoader

    // The style's Popup brings its own dimming; our modal popups set Overlay.modal to null
    // so that this one is drawn instead.
    overlay.modal: Rectangle {
        readonly property string test_key: "overlay"
        color: "#AA000000"
    }

    onXChanged: checkScreenResolution()
    onYChanged: checkScreenResolution()

    onClosing: {
        if (applicationState.data && applicationState.data.projectDirtyFlag) {
            closeWindowConfirm.open();
            close.accepted = false;
        }
    }

    function checkScreenResolution() {
        if (Screen.name !== currentScreenName) {
            console.log("Screen changed");
            console.log("Screen.name : " + Screen.name);
            console.log("Screen.devicePixelRatio : " + Screen.devicePixelRatio);
            console.log("Screen.height: " + Screen.height);
            console.log("Screen.desktopAvailableHeight: " + Screen.desktopAvailableHeight);
            console.log("Screen.pixelDensity  : " + Screen.pixelDensity);
            currentScreenName = Screen.name;
            changeResolutionTimer.screenHeight = Screen.height;
            changeResolutionTimer.restart();
        } else if (changeResolutionTimer.running) {
            changeResolutionTimer.restart();
        }
    }

    FontLoader { source: "qrc:/TamselSans-Regular.ttf" }
    FontLoader { source: "qrc:/TamselSans-Italic.ttf" }
    FontLoader { source: "qrc:/TamselSans-BoldItalic.ttf" }
    FontLoader { source: "qrc:/TamselSans-Bold.ttf" }

    QbEntityProxy {
        id: applicationState
        entityAlias: APP.ALIAS_APPLICATIONSTATE
    }

    // Publishes "theme" while the window is created, before its bindings read it.
    QbThemeSelector {
        themeComponent: Component { Theme {} }
    }

    Timer {
        id: changeResolutionTimer

        readonly property string test_key: "changeResolutionTimer"
        property real screenHeight: 0

        interval: 500
        repeat: false
        running: false
        onTriggered: {
            if (screenHeight <= 0)
                return;
            if (screenHeight < 688)
                theme.setDpAutoZoomFactor(0.75);
            else if (screenHeight > 1400)
                theme.setDpAutoZoomFactor(1.25);
            else
                theme.setDpAutoZoomFactor(1);
        }
    }

    Loader {
        id: appBarLoader
        readonly property string test_key: "appBarLoader"
        width: rootWindow.width
        height: theme.dp(116)
        active: rootWindow.visible && theme.dpLoadFlag
        source: active ? "AppBar.qml" : ""
    }

    QbScreen {
        id: screen
        anchors.fill: parent

        Item {
            id: screenArea
            anchors.fill: parent
            anchors.topMargin: theme.dp(8)
            visible: applicationState.data
                     ? applicationState.data.serverApplicationState === ServerApplicationStatusEnum.LOADED
                     : false

            // One loader per screen; a file that is not there leaves its place empty.
            Repeater {
                model: [
                    { screen: ScreenEnum.RACK, file: "RackScreen.qml" },
                    { screen: ScreenEnum.AMPLIFIER, file: "AmplifierScreen.qml" },
                    { screen: ScreenEnum.CONFIGGROUP, file: "ConfigGroupScreen.qml" },
                    { screen: ScreenEnum.CONFIGGROUPPEQ, file: "ConfigGroupPeqScreen.qml" },
                    { screen: ScreenEnum.CONTROLGROUP, file: "ControlGroupScreen.qml" },
                    { screen: ScreenEnum.OPERATE, file: "OperateScreen.qml" },
                    { screen: ScreenEnum.OPERATEPEQ, file: "OperatePeqScreen.qml" },
                    { screen: ScreenEnum.SUPERVISION, file: "SupervisionScreen.qml" }
                ]
                Loader {
                    readonly property string test_key: "screenLoader"
                    readonly property string test_screen: modelData.file
                    anchors.fill: parent
                    active: applicationState.data !== null && applicationState.data.activeScreen === modelData.screen
                            && theme.dpLoadFlag
                    source: active ? modelData.file : ""
                }
            }
        }
    }

    Popup {
        readonly property string test_key: "modelLoading"
        parent: rootWindow.overlay
        modal: true
        Overlay.modal: null
        closePolicy: Popup.NoAutoClose
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        background: Item {}
        visible: applicationState.data ? applicationState.data.modelLoadingMessage !== "" : false

        QbLabel {
            anchors.centerIn: parent
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 24
            text: applicationState.data ? applicationState.data.modelLoadingMessage : ""
        }
    }

    // Notifications above every panel and dialog, where they hide nothing the user must reach:
    // at the right edge below the app bar, lower down or at the left edge where a control lies
    // under them; with no such place, folded into a chip in the app bar's top row that opens them
    // on a click. An amplifier's alarm ("... lost") stays until that amplifier is connected again
    // or the user dismisses it, a notice that something was done on its own ("... came back with
    // other settings") until it is dismissed; any other notice goes after two seconds.
    Popup {
        id: notification
        readonly property string test_key: "notifications"
        // Where the column hides no control, and whether there is no such place.
        property point place: Qt.point(parent ? parent.width - width : 0, appBarLoader.height + 8)
        property bool folded: false
        // The user opened the folded notices: they show at the top right over what is there.
        property bool unfolded: false
        parent: rootWindow.overlay
        z: 1000
        modal: false
        focus: false
        closePolicy: Popup.NoAutoClose
        padding: 0
        background: Item {}
        x: folded ? (parent ? parent.width - width : 0) : place.x
        y: folded ? appBarLoader.height + 8 : place.y
        width: theme.dp(208)
        height: col.implicitHeight
        visible: notificationsModel.count > 0 && (!folded || unfolded)

        // Things the notices must not cover: enabled mouse areas and buttons, and what a screen
        // marks so (the Supervision column titles); a catch-all area as large as a screen is none.
        function keepClear(item, rects) {
            if (!item || !item.visible || item === col || item === chip)
                return;
            var marked = item.objectName === "columnTitle";
            var control = item.enabled && (("pressAndHoldInterval" in item && item.acceptedButtons !== 0)
                                           || ("autoRepeat" in item && "checkable" in item));
            var large = item.width >= rootWindow.width * 0.8 && item.height >= rootWindow.height * 0.5;
            if ((marked || control) && !large && item.width > 0 && item.height > 0)
                rects.push(item.mapToItem(null, 0, 0, item.width, item.height));
            for (var i = 0; i < item.children.length; ++i)
                keepClear(item.children[i], rects);
        }
        function freeAt(rects, x, y, w, h) {
            for (var i = 0; i < rects.length; ++i) {
                var r = rects[i];
                if (x < r.x + r.width && r.x < x + w && y < r.y + r.height && r.y < y + h)
                    return false;
            }
            return true;
        }
        function relocate() {
            if (notificationsModel.count === 0)
                return;
            var rects = [];
            keepClear(appBarLoader, rects);
            keepClear(rootWindow.contentItem, rects);
            keepClear(rootWindow.overlay, rects);
            var w = width, h = col.implicitHeight;
            var top = appBarLoader.height + 8;
            var edges = [rootWindow.width - w, 0];
            for (var e = 0; e < edges.length; ++e) {
                for (var y = top; y + h <= rootWindow.height; y += theme.dp(8)) {
                    if (freeAt(rects, edges[e], y, w, h)) {
                        place = Qt.point(edges[e], y);
                        folded = false;
                        unfolded = false;
                        return;
                    }
                }
            }
            folded = true;
        }
        // Panels open and screens change without telling the window: it looks again meanwhile.
        Timer {
            interval: 300
            repeat: true
            triggeredOnStart: true
            running: notificationsModel.count > 0
            onTriggered: notification.relocate()
        }

        // kind 0 passes, 1 stays until dismissed, 2 is an alarm of the amplifier amplifierId.
        ListModel { id: notificationsModel }

        function dismiss(index) {
            if (index >= 0 && index < notificationsModel.count)
                notificationsModel.remove(index);
        }

        onHeightChanged: relocate()

        Column {
            id: col
            spacing: theme.dp(8)

            Repeater {
                model: notificationsModel
                Rectangle {
                    id: entry
                    readonly property string test_key: "notification"
                    readonly property bool test_staying: kind !== 0
                    readonly property bool staying: kind !== 0
                    width: theme.dp(200)
                    height: Math.max(txt.height, dismissButton.height) + theme.dp(8)
                    color: kind === 2 ? theme.red01 : theme.yellow01

                    QbText {
                        id: txt
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.margins: theme.dp(4)
                        color: kind === 2 ? theme.gray01 : theme.gray09
                        wrapMode: Text.WordWrap
                        width: theme.dp(192) - (dismissButton.visible ? dismissButton.width + theme.dp(4) : 0)
                        text: message
                    }
                    MouseArea {
                        id: dismissButton
                        readonly property string test_key: "dismissNotification"
                        visible: entry.staying
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: theme.dp(2)
                        width: theme.dp(20)
                        height: theme.dp(20)
                        onClicked: notification.dismiss(index)
                        QbText {
                            anchors.centerIn: parent
                            text: "\u2715"
                            color: kind === 2 ? theme.gray01 : theme.gray09
                        }
                    }
                    // Long enough to read: two seconds, and more for a longer text (a reason, a
                    // path). Each passing box removes itself, as a longer one may outlast later
                    // ones; an alarm stays until it is over or dismissed.
                    Timer {
                        readonly property string test_key: "notificationTimer"
                        interval: Math.max(2000, message.length * 70)
                        running: !entry.staying
                        repeat: false
                        onTriggered: notificationsModel.remove(index)
                    }
                }
            }
        }

        Connections {
            target: applicationState.data
            ignoreUnknownSignals: true
            function onNotification() {
                notificationsModel.append({ message: applicationState.data.notificationText,
                                            kind: applicationState.data.notificationKind,
                                            amplifierId: applicationState.data.notificationAmplifierId });
            }
            function onAlarmsOver(amplifierId) {
                for (var i = notificationsModel.count - 1; i >= 0; --i) {
                    var e = notificationsModel.get(i);
                    if (e.kind === 2 && e.amplifierId !== "" && e.amplifierId === amplifierId)
                        notificationsModel.remove(i);
                }
            }
        }
    }

    // The notices folded away: a chip in the middle of the app bar's top row, where nothing is,
    // red while an alarm is among them; a click shows them over the screen, another folds them.
    Popup {
        id: noticeChip
        readonly property bool alarm: {
            for (var i = 0; i < notificationsModel.count; ++i)
                if (notificationsModel.get(i).kind === 2)
                    return true;
            return false;
        }
        parent: rootWindow.overlay
        z: 1000
        modal: false
        focus: false
        closePolicy: Popup.NoAutoClose
        padding: 0
        background: Item {}
        width: chipText.implicitWidth + theme.dp(24)
        height: theme.dp(28)
        x: parent ? (parent.width - width) / 2 : 0
        y: theme.dp(10)
        visible: notification.folded && notificationsModel.count > 0

        Rectangle {
            id: chip
            readonly property string test_key: "noticeChip"
            anchors.fill: parent
            radius: height / 2
            color: noticeChip.alarm ? theme.red01 : theme.yellow01
            QbText {
                id: chipText
                anchors.centerIn: parent
                text: APP.TEXT_NOTIFICATIONS_FOLDED.arg(notificationsModel.count)
                color: noticeChip.alarm ? theme.gray01 : theme.gray09
            }
            MouseArea {
                anchors.fill: parent
                onClicked: notification.unfolded = !notification.unfolded
            }
        }
    }

    // F11 on every desktop: X11's standard keys have no full screen.
    Shortcut {
        sequence: "F11"
        onActivated: {
            if (rootWindow.visibility === Window.FullScreen)
                rootWindow.showNormal();
            else
                rootWindow.showFullScreen();
        }
    }

    // Kept for test builds that show a banner; the application never shows it.
    Popup {
        parent: rootWindow.overlay
        modal: true
        Overlay.modal: null
        closePolicy: Popup.NoAutoClose
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        visible: false
        background: Rectangle { color: "#44FFA500" }

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: theme.dp(96)
            color: "#88FFA500"

            QbText {
                id: test_runner_details
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                anchors.margins: theme.marginL
                font.pixelSize: 20
                text: TEST_RUNNER_MESSAGE
            }
            QbText {
                anchors.left: parent.left
                anchors.leftMargin: theme.marginL
                anchors.bottom: test_runner_details.top
                font.pixelSize: 30
                text: TEST_RUNNER_TITLE
            }
        }
    }

    // Unsaved work of a run that ended by a signal or unexpectedly, asked about once: restored,
    // kept for the next start (Later, Escape) or, once the user confirmed it, deleted. No key
    // deletes it.
    ConfirmDialog {
        id: recoveryConfirm
        readonly property string test_key: "recoveryConfirm"
        readonly property bool offered: applicationState.data ? applicationState.data.recoveryOffered : false
        readonly property string savedAfter: applicationState.data ? applicationState.data.recoverySavedAfter : ""
        text: APP.TEXT_RECOVERY_CONFIRM.arg(applicationState.data ? applicationState.data.recoveryProjectName : "")
                                       .arg(applicationState.data ? applicationState.data.recoverySavedAt : "")
                                       .arg(applicationState.data ? applicationState.data.recoveryEnding : "")
              + (savedAfter !== "" ? "\n\n" + savedAfter : "")
        yesLabel: APP.TEXT_RECOVERY_RESTORE_BUTTON
        noLabel: APP.TEXT_RECOVERY_DISCARD_BUTTON
        cancelLabel: APP.TEXT_RECOVERY_LATER_BUTTON
        letterKeys: false
        onOfferedChanged: {
            if (offered)
                open();
        }
        onYes: userActions.restoreRecovery()
        // Asked once more, after this box has closed.
        onNo: Qt.callLater(recoveryDiscardConfirm.open)
    }

    ConfirmDialog {
        id: recoveryDiscardConfirm
        readonly property string test_key: "recoveryDiscardConfirm"
        text: APP.TEXT_RECOVERY_DISCARD_CONFIRM.arg(applicationState.data ? applicationState.data.recoveryProjectName : "")
                                               .arg(applicationState.data ? applicationState.data.recoverySavedAt : "")
        yesLabel: APP.TEXT_RECOVERY_DELETE_BUTTON
        cancelLabel: APP.TEXT_RECOVERY_KEEP_BUTTON
        supportNo: false
        letterKeys: false
        cancelByDefault: true
        onYes: userActions.discardRecovery()
        // Kept: back to the first question.
        onCancel: Qt.callLater(recoveryConfirm.open)
    }

    ConfirmDialog {
        id: closeWindowConfirm
        // Online, the user also learns that ending does not silence the amplifiers.
        text: (applicationState.data && applicationState.data.online ? APP.TEXT_CLOSE_APP_SAVECONFIRM_ONLINE
                                                                     : APP.TEXT_CLOSE_APP_SAVECONFIRM)
              .arg(applicationState.data ? applicationState.data.projectTitle : "")
        onYes: {
            if (appBarLoader.item) {
                appBarLoader.item.closeApplicationAfterSave = true;
                appBarLoader.item.saveProject();
            }
            closeWindowConfirm.close();
        }
        // The server keeps no copy of what the user gave up; the exit follows its answer.
        onNo: {
            closeWindowConfirm.close();
            userActions.exitWithoutSaving();
        }
    }
}
