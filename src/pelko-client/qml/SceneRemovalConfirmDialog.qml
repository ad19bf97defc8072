import QtQuick 2.6
import QtQuick.Window 2.2
import QtQuick.Controls 2.2
import QuibelClient.Control 1.0

// Runs an edit that voids the stored scenes: at once without scenes, else after YES.
// Reads the host's "applicationState" proxy.
Item {
    id: root

    property var confirmSceneRemovalCallbackAction: undefined

    function show(action) {
        if (applicationState.data && applicationState.data.scenesConfigured) {
            confirmSceneRemovalCallbackAction = action;
            sceneRemovalConfirmDialog.open();
        } else {
            action();
        }
    }

    function confirmSceneRemovalCallback() {
        if (confirmSceneRemovalCallbackAction) {
            var action = confirmSceneRemovalCallbackAction;
            confirmSceneRemovalCallbackAction = undefined;
            action();
        }
    }

    ConfirmDialog {
        id: sceneRemovalConfirmDialog
        text: APP.TEXT_SCENE_REMOVAL_CONFIRM_DIALOG
        supportCancel: false
        onYes: root.confirmSceneRemovalCallback()
    }
}
