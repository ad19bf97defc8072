import QtQuick 2.6
import QtQuick.Window 2.2
import QtQuick.Layouts 1.1
import QtQuick.Dialogs 1.1
import QtQuick.Controls 2.3 as Controls
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.Control 1.0
import QuibelClient.AudioControl 1.0
import Pelko.Enums 1.0
import Pelko.Dialogs 1.0

// The top band of the main window: file menu, standby and online buttons, navigation.
// It holds no project data; every change is a userActions call, and what a call may do
// is the handlers' decision, so nothing here is ever disabled.
Item {
    id: root

    readonly property string test_key: "appBar"
    property bool closeApplicationAfterSave: false

    function saveProject() {
        return saveButton.saveProject();
    }

    implicitHeight: appBar.height

    QbEntityProxy {
        id: applicationState
        entityAlias: APP.ALIAS_APPLICATIONSTATE
    }

    // The keys the guide names, on every desktop and on a plain X11 session: Qt's standard keys
    // have no Save As there, and a standard key that matched one of these as well would make
    // both ambiguous, so none is bound.
    Shortcut { sequence: "Ctrl+N"; onActivated: newProjectButton.clicked() }
    Shortcut { sequence: "Ctrl+O"; onActivated: loadProjectButton.clicked() }
    Shortcut { sequence: "Ctrl+S"; onActivated: saveButton.clicked() }
    Shortcut { sequence: "Ctrl+Shift+S"; onActivated: saveAsButton.clicked() }
    Shortcut { sequence: "F1"; onActivated: helpButton.clicked() }
    Shortcut { sequence: "Ctrl+Z"; onActivated: userActions.undo() }
    Shortcut { sequence: "Ctrl+Shift+Z"; onActivated: userActions.redo() }
    Shortcut { sequence: "Ctrl+Y"; onActivated: userActions.redo() }

    function isDirty() {
        return applicationState.data ? applicationState.data.projectDirtyFlag : false;
    }

    function openFileDialog(dialog, blocker) {
        blocker.parent = root.Controls.ApplicationWindow.overlay ? root.Controls.ApplicationWindow.overlay
                                                                 : rootWindow.overlay;
        dialog.visible = true;
        // Qt's widget dialog takes its folder only once it is shown.
        if (applicationState.data && applicationState.data.projectFolder !== "")
            dialog.folder = applicationState.data.projectFolder;
    }

    function dropIntents() {
        appBar.createNewAfterSave = false;
        appBar.loadAfterSave = false;
        appBar.recentAfterSave = "";
        root.closeApplicationAfterSave = false;
    }

    MouseArea {
        anchors.left: parent.left
        anchors.right: parent.right
        implicitHeight: appBar.height
        hoverEnabled: theme.hoverEnabled

        QbAppBar {
            id: appBar

            property bool createNewAfterSave: false
            property bool loadAfterSave: false
            // The recent project to load once the save asked for before it succeeded.
            property string recentAfterSave: ""

            anchors.left: parent.left
            anchors.right: parent.right

            topRowContents: RowLayout {
                anchors.fill: parent

                QbAppBarButton {
                    readonly property string test_key: "file"
                    label: APP.TEXT_APPBAR_FILE
                    onClicked: hamburgerMenu.open()
                }
                Item { Layout.fillWidth: true }
                QbPowerAppBarStateButton {
                    id: powerButton
                    readonly property string test_key: "power"
                    power: applicationState.data ? !applicationState.data.standby : false
                    powerConsistent: applicationState.data ? applicationState.data.standbyConsistent : false
                    visible: applicationState.data ? applicationState.data.standbyVisible : false
                    onClicked: userActions.setStandby(!applicationState.data.standby)
                }
                QbOnlineOfflineAppBarStateButton {
                    id: onlineOfflineButton
                    readonly property string test_key: "online"
                    online: applicationState.data ? applicationState.data.online : false
                    lostCount: applicationState.data ? applicationState.data.lostAmplifierCount : 0
                    onClicked: {
                        if (online)
                            userActions.goOffline();
                        else
                            goOnlineDialog.open();
                    }

                    GoOnlineDialog {
                        id: goOnlineDialog
                        onRead: userActions.goOnline(false)
                        onWrite: userActions.goOnline(true)
                    }
                }
            }

            // label, icon key, the screens that mark it, the switch it asks for
            Repeater {
                model: [
                    { key: "rack", label: APP.TEXT_APPBAR_RACK, icon: APP.ICONKEY_APPBAR_RACK,
                      screens: [ScreenEnum.RACK], action: "switchToRackScreen" },
                    { key: "amplifier", label: APP.TEXT_APPBAR_AMPLIFIER, icon: APP.ICONKEY_APPBAR_AMPLIFIER,
                      screens: [ScreenEnum.AMPLIFIER], action: "switchToAmplifierScreen" },
                    { key: "configuration", label: APP.TEXT_APPBAR_CONFIGURATION, icon: APP.ICONKEY_APPBAR_CONFIGURATION,
                      screens: [ScreenEnum.CONFIGGROUP, ScreenEnum.CONFIGGROUPPEQ], action: "switchToConfigGroupScreen" },
                    { key: "controls", label: APP.TEXT_APPBAR_CONTROLS, icon: APP.ICONKEY_APPBAR_CONTROLS,
                      screens: [ScreenEnum.CONTROLGROUP], action: "switchToControlGroupScreen" },
                    { key: "operate", label: APP.TEXT_APPBAR_OPERATION, icon: APP.ICONKEY_APPBAR_OPERATION,
                      screens: [ScreenEnum.OPERATE, ScreenEnum.OPERATEPEQ], action: "switchToOperateScreen" },
                    { key: "supervision", label: APP.TEXT_APPBAR_SUPERVISION, icon: APP.ICONKEY_APPBAR_SUPERVISION,
                      screens: [ScreenEnum.SUPERVISION], action: "switchToSupervisionScreen" }
                ]
                QbAppBarNavButton {
                    readonly property string test_key: modelData.key
                    readonly property string test_appbar_button: modelData.key
                    label: modelData.label
                    iconKey: modelData.icon
                    badgeText: modelData.key === "supervision" && applicationState.data && applicationState.data.unseenFaultCount > 0
                               ? String(applicationState.data.unseenFaultCount) : ""
                    selected: applicationState.data ? modelData.screens.indexOf(applicationState.data.activeScreen) >= 0 : false
                    onClicked: userActions[modelData.action]()
                }
            }
            Item { Layout.fillWidth: true }
        }
    }

    Controls.Popup {
        id: hamburgerMenu
        readonly property string test_key: "fileMenu"

        parent: root.Controls.ApplicationWindow.overlay
        modal: true
        Controls.Overlay.modal: null
        closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside
        padding: 0
        x: 0
        y: theme.dp(48)
        height: (parent ? parent.height : 0) - y
        width: settings.visible ? theme.dp(768) : theme.dp(256)

        enter: Transition { NumberAnimation { property: "x"; from: -hamburgerMenu.width; to: 0 } }
        exit: Transition { NumberAnimation { property: "x"; from: 0; to: -hamburgerMenu.width } }

        onAboutToShow: {
            settings.visible = false;
            userActions.refreshHistory();
            userActions.refreshRecentProjects();
        }
        onAboutToHide: settings.visible = false
        onOpened: newProjectButton.forceActiveFocus()

        QbPane {
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            width: theme.dp(256)

            MouseArea {
                anchors.fill: parent
                hoverEnabled: false
                onClicked: settings.visible = false
            }

            Column {
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right

                QbButton {
                    id: newProjectButton
                    readonly property string test_key: "newProject"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    label: APP.TEXT_APPBAR_FILE_NEW
                    onClicked: {
                        hamburgerMenu.close();
                        if (root.isDirty())
                            newProjectConfirm.open();
                        else
                            userActions.createNewProject();
                    }

                    ConfirmDialog {
                        id: newProjectConfirm
                        text: APP.TEXT_APPBAR_FILE_NEW_CONFIRM.arg(applicationState.data ? applicationState.data.projectTitle : "")
                        onYes: {
                            appBar.createNewAfterSave = true;
                            saveButton.saveProject();
                        }
                        onNo: {
                            appBar.createNewAfterSave = false;
                            userActions.createNewProject();
                        }
                    }
                }
                QbButton {
                    id: loadProjectButton
                    readonly property string test_key: "loadProject"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    label: APP.TEXT_APPBAR_FILE_LOAD
                    onClicked: {
                        hamburgerMenu.close();
                        if (root.isDirty())
                            loadProjectConfirm.open();
                        else
                            root.openFileDialog(loadProjectFileDialog, loadProjectFileDialogPopup);
                    }

                    ConfirmDialog {
                        id: loadProjectConfirm
                        text: APP.TEXT_APPBAR_FILE_LOAD_CONFIRM.arg(applicationState.data ? applicationState.data.projectTitle : "")
                        onYes: {
                            appBar.loadAfterSave = true;
                            saveButton.saveProject();
                        }
                        onNo: {
                            appBar.loadAfterSave = false;
                            root.openFileDialog(loadProjectFileDialog, loadProjectFileDialogPopup);
                        }
                    }
                    FileDialog {
                        id: loadProjectFileDialog
                        readonly property string test_key: "loadProjectFileDialog"
                        title: APP.TEXT_APPBAR_FILE_LOAD_DIALOG_TITLE
                        selectMultiple: false
                        nameFilters: [APP.FILEFILTER_PROJECTFILE]
                        folder: applicationState.data ? applicationState.data.projectFolder : shortcuts.home
                        onAccepted: {
                            userActions.loadProject(loadProjectFileDialog.fileUrl.toString());
                            loadProjectFileDialog.visible = false;
                        }
                        onRejected: loadProjectFileDialog.visible = false
                    }
                    Controls.Popup {
                        id: loadProjectFileDialogPopup
                        modal: true
                        Controls.Overlay.modal: null
                        closePolicy: Controls.Popup.NoAutoClose
                        background: Item {}
                        parent: root.Controls.ApplicationWindow.overlay
                        width: parent ? parent.width : 0
                        height: parent ? parent.height : 0
                        visible: loadProjectFileDialog.visible
                    }
                    Connections {
                        target: applicationState.data
                        ignoreUnknownSignals: true
                        function onProjectLoadSaveSuccess() {
                            if (appBar.loadAfterSave) {
                                hamburgerMenu.close();
                                appBar.loadAfterSave = false;
                                root.openFileDialog(loadProjectFileDialog, loadProjectFileDialogPopup);
                            }
                            appBar.createNewAfterSave = false;
                            root.closeApplicationAfterSave = false;
                            if (appBar.recentAfterSave !== "") {
                                const path = appBar.recentAfterSave;
                                appBar.recentAfterSave = "";
                                // After the save's answer has been handled to its end.
                                Qt.callLater(function() { userActions.loadRecentProject(path); });
                            }
                        }
                        function onProjectLoadSaveFailure() { root.dropIntents(); }
                    }
                }
                QbButton {
                    id: saveButton
                    readonly property string test_key: "saveProject"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    label: APP.TEXT_APPBAR_FILE_SAVE
                    onClicked: saveProject()

                    // True when the known file is saved, false when the save dialog opened instead.
                    function saveProject() {
                        hamburgerMenu.close();
                        if (applicationState.data && applicationState.data.projectFileUri !== "") {
                            userActions.saveProject(appBar.createNewAfterSave, root.closeApplicationAfterSave);
                            return true;
                        }
                        root.openFileDialog(saveProjectFileDialog, saveProjectFileDialogPopup);
                        return false;
                    }

                    // Someone else changed the file since it was opened or saved here: what the
                    // save was for (an exit, a new project, a load) goes on only after Replace
                    // or Save As. Return and Escape cancel: nothing is lost that way.
                    ConfirmDialog {
                        id: fileChangedConfirm
                        readonly property string test_key: "fileChangedConfirm"
                        text: APP.TEXT_SAVE_FILE_CHANGED_CONFIRM.arg(applicationState.data ? applicationState.data.projectFileUri : "")
                        yesLabel: APP.TEXT_SAVE_FILE_CHANGED_REPLACE_BUTTON
                        noLabel: APP.TEXT_SAVE_FILE_CHANGED_SAVEAS_BUTTON
                        letterKeys: false
                        cancelByDefault: true
                        onYes: userActions.replaceChangedProjectFile(appBar.createNewAfterSave, root.closeApplicationAfterSave)
                        // Once this box has closed.
                        onNo: Qt.callLater(function() { root.openFileDialog(saveProjectFileDialog, saveProjectFileDialogPopup); })
                        onCancel: root.dropIntents()
                    }
                    Connections {
                        target: applicationState.data
                        ignoreUnknownSignals: true
                        function onProjectFileChangedOnDisk() { fileChangedConfirm.open(); }
                    }
                }
                QbButton {
                    id: saveAsButton
                    readonly property string test_key: "saveAsProject"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    label: APP.TEXT_APPBAR_FILE_SAVEAS
                    onClicked: {
                        hamburgerMenu.close();
                        root.openFileDialog(saveProjectFileDialog, saveProjectFileDialogPopup);
                    }

                    // Opens with an empty name and asks before a file of the name as saved,
                    // suffix included, is replaced.
                    ProjectSaveDialog {
                        id: saveProjectFileDialog
                        readonly property string test_key: "saveProjectFileDialog"
                        title: APP.TEXT_APPBAR_FILE_SAVE_DIALOG_TITLE
                        nameFilters: [APP.FILEFILTER_PROJECTFILE]
                        defaultSuffix: APP.PROJECT_FILE_EXTENSION
                        folder: applicationState.data ? applicationState.data.projectFolder : ""
                        onAccepted: {
                            userActions.saveProjectAs(saveProjectFileDialog.fileUrl.toString(),
                                                      appBar.createNewAfterSave, root.closeApplicationAfterSave);
                            saveProjectFileDialog.visible = false;
                        }
                        onRejected: {
                            root.dropIntents();
                            saveProjectFileDialog.visible = false;
                        }
                    }
                    Controls.Popup {
                        id: saveProjectFileDialogPopup
                        modal: true
                        Controls.Overlay.modal: null
                        closePolicy: Controls.Popup.NoAutoClose
                        background: Item {}
                        parent: root.Controls.ApplicationWindow.overlay
                        width: parent ? parent.width : 0
                        height: parent ? parent.height : 0
                        visible: saveProjectFileDialog.visible
                    }
                }

                // What undo takes back and redo applies again, shown while there is such a step.
                Repeater {
                    model: [
                        { key: "undo", text: APP.TEXT_APPBAR_FILE_UNDO, label: applicationState.data ? applicationState.data.undoLabel : "" },
                        { key: "redo", text: APP.TEXT_APPBAR_FILE_REDO, label: applicationState.data ? applicationState.data.redoLabel : "" }
                    ]
                    QbButton {
                        readonly property string test_key: modelData.key
                        anchors.left: parent.left
                        anchors.right: parent.right
                        visible: modelData.label !== ""
                        label: modelData.text.arg(modelData.label)
                        onClicked: {
                            hamburgerMenu.close();
                            userActions[modelData.key]();
                        }
                    }
                }

                // The projects opened or saved last, newest first.
                Item {
                    width: parent.width
                    height: theme.dp(32)
                    visible: recentRepeater.count > 0
                    QbText {
                        readonly property string test_key: "recentTitle"
                        anchors.left: parent.left
                        anchors.leftMargin: theme.marginL
                        anchors.bottom: parent.bottom
                        font.pixelSize: theme.dp(12)
                        text: APP.TEXT_APPBAR_FILE_RECENT
                    }
                }
                Repeater {
                    id: recentRepeater
                    model: applicationState.data ? applicationState.data.recentProjectLabels : []
                    QbButton {
                        readonly property string test_key: "recent_" + index
                        readonly property string path: applicationState.data ? applicationState.data.recentProjects[index] : ""
                        anchors.left: parent.left
                        anchors.right: parent.right
                        height: theme.dp(28)
                        label: modelData
                        onClicked: {
                            hamburgerMenu.close();
                            if (root.isDirty()) {
                                recentProjectConfirm.path = path;
                                recentProjectConfirm.open();
                            } else {
                                userActions.loadRecentProject(path);
                            }
                        }
                    }
                }
                ConfirmDialog {
                    id: recentProjectConfirm
                    property string path: ""
                    text: APP.TEXT_APPBAR_FILE_LOAD_CONFIRM.arg(applicationState.data ? applicationState.data.projectTitle : "")
                    onYes: {
                        appBar.recentAfterSave = path;
                        saveButton.saveProject();
                    }
                    onNo: userActions.loadRecentProject(path)
                }
            }

            Column {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom

                Item {
                    width: parent.width
                    height: theme.dp(24)
                    QbText {
                        readonly property string test_key: "version"
                        anchors.verticalCenter: parent.verticalCenter
                        font.pixelSize: theme.dp(10)
                        text: APP.TEXT_APPBAR_FILE_VERSION + (applicationState.data ? applicationState.data.version : "")
                    }
                }
                QbButton {
                    readonly property string test_key: "settings"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    label: APP.TEXT_APPBAR_FILE_SETTINGS
                    selectable: true
                    selected: settings.visible
                    onClicked: settings.visible = !settings.visible
                }
                QbButton {
                    id: helpButton
                    readonly property string test_key: "help"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    label: APP.TEXT_APPBAR_FILE_HELP
                    onClicked: {
                        hamburgerMenu.close();
                        if (applicationState.data)
                            guideOpener.open(applicationState.data.helpFilePath);
                    }

                    // Without a viewer on the desktop, the reader learns where the file is.
                    GuideOpener {
                        id: guideOpener
                        onNotShown: {
                            helpNotShown.text = (noViewer ? APP.TEXT_APPBAR_FILE_HELP_NOVIEWER
                                                          : APP.TEXT_APPBAR_FILE_HELP_FAILED).arg(path);
                            helpNotShown.open();
                        }
                    }
                    ConfirmDialog {
                        id: helpNotShown
                        readonly property string test_key: "helpNotShown"
                        supportOk: true
                        supportYes: false
                        supportNo: false
                        supportCancel: false
                        onOk: helpNotShown.close()
                    }
                }
                QbButton {
                    readonly property string test_key: "exit"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    label: APP.TEXT_APPBAR_FILE_EXIT
                    onClicked: {
                        hamburgerMenu.close();
                        if (root.isDirty())
                            closeWindowConfirm.open();
                        else
                            Qt.quit();
                    }

                    ConfirmDialog {
                        id: closeWindowConfirm
                        text: (applicationState.data && applicationState.data.online ? APP.TEXT_CLOSE_APP_SAVECONFIRM_ONLINE
                                                                                     : APP.TEXT_CLOSE_APP_SAVECONFIRM)
                              .arg(applicationState.data ? applicationState.data.projectTitle : "")
                        onYes: {
                            root.closeApplicationAfterSave = true;
                            root.saveProject();
                            closeWindowConfirm.close();
                        }
                        // The server keeps no copy of what the user gave up; the exit follows its answer.
                        onNo: {
                            closeWindowConfirm.close();
                            userActions.exitWithoutSaving();
                        }
                    }
                }
            }
        }

        Settings {
            id: settings
            readonly property string test_key: "settingsPanel"
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: theme.dp(256)
            visible: false
        }
    }
}
