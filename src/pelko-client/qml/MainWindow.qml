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

    Item {
        id: notification
        readonly property string test_key: "notifications"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 8
        width: theme.dp(208)
        height: col.implicitHeight

        ListModel { id: notificationsModel }

        Column {
            id: col
            spacing: theme.dp(8)

            Repeater {
                model: notificationsModel
                Rectangle {
                    readonly property string test_key: "notification"
                    width: theme.dp(200)
                    height: txt.height + theme.dp(8)
                    color: theme.yellow01

                    QbText {
                        id: txt
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.margins: theme.dp(4)
                        color: theme.gray09
                        wrapMode: Text.WordWrap
                        width: theme.dp(192)
                        text: message
                    }
                    // Long enough to read: two seconds, and more for a longer text (a reason, a
                    // path). Each box removes itself, as a longer one may outlast later ones.
                    Timer {
                        readonly property string test_key: "notificationTimer"
                        interval: Math.max(2000, message.length * 70)
                        running: true
                        repeat: false
                        onTriggered: notificationsModel.remove(index)
                    }
                }
            }
        }

        Connections {
            target: applicationState.data
            ignoreUnknownSignals: true
            function onNotification() { notificationsModel.append({ message: applicationState.data.notificationText }); }
        }
    }

    Shortcut {
        sequence: StandardKey.FullScreen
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

    // Unsaved work of a run that ended unexpectedly: asked once, restored or discarded.
    ConfirmDialog {
        id: recoveryConfirm
        readonly property string test_key: "recoveryConfirm"
        readonly property bool offered: applicationState.data ? applicationState.data.recoveryOffered : false
        text: APP.TEXT_RECOVERY_CONFIRM.arg(applicationState.data ? applicationState.data.recoveryProjectName : "")
                                       .arg(applicationState.data ? applicationState.data.recoverySavedAt : "")
        supportCancel: false
        onOfferedChanged: {
            if (offered)
                open();
        }
        onYes: {
            recoveryConfirm.close();
            userActions.restoreRecovery();
        }
        onNo: {
            recoveryConfirm.close();
            userActions.discardRecovery();
        }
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
        onNo: {
            closeWindowConfirm.close();
            Qt.quit();
        }
    }
}
