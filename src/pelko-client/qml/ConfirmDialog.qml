import QtQuick 2.6
import QtQuick.Window 2.2
import QtQuick.Controls 2.3
import QuibelClient.Control 1.0

// The one modal question box: shows a text, offers up to four answers, reports the one
// chosen as a signal and closes. Hosts decide what the answer does.
Item {
    id: root

    property bool supportOk: false
    property bool supportYes: true
    property bool supportNo: true
    property bool supportCancel: true
    property alias text: txt.text
    property alias title: dialog.header
    property string yesLabel: APP.TEXT_DEFAULT_DIALOG_YES_BUTTON
    property string noLabel: APP.TEXT_DEFAULT_DIALOG_NO_BUTTON
    property string cancelLabel: APP.TEXT_DIALOG_CANCEL_BUTTON
    // Y and N answer yes and no; off where the answers are named otherwise.
    property bool letterKeys: true
    // Where yes cannot be undone: the keyboard starts on cancel, and Return takes it.
    property bool cancelByDefault: false

    signal yes()
    signal no()
    signal cancel()
    signal ok()

    // Above every screen and centred in the whole window, whatever the host's place.
    function open() {
        if (root.ApplicationWindow.overlay)
            confirmDialog.parent = root.ApplicationWindow.overlay;
        else
            confirmDialog.parent = rootWindow.overlay;
        confirmDialog.open();
    }

    function close() {
        confirmDialog.close();
    }

    Popup {
        id: confirmDialog

        modal: true
        Overlay.modal: null
        closePolicy: Popup.NoAutoClose
        padding: 0
        width: theme.dp(480)
        height: txt.height + theme.dp(120)
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0

        // A popup that closes around the box (the sliding file menu) hands the focus on to the
        // open popup that asks for it, not back to the window.
        focus: true
        onOpened: confirmDialog.forceActiveFocus()

        QbDialog {
            id: dialog

            readonly property string test_key: "confirmDialog"

            anchors.fill: parent
            header: APP.TEXT_DIALOG_HEADER

            // Keys that the focused button leaves unhandled arrive here.
            Keys.onReturnPressed: dialog.answerReturn()
            Keys.onEnterPressed: dialog.answerReturn()
            Keys.onEscapePressed: {
                if (root.supportCancel)
                    btnCancel.clicked();
                else if (root.supportNo)
                    btnNo.clicked();
                else if (root.supportOk)
                    btnOk.clicked();
            }
            Keys.onPressed: {
                if (!root.letterKeys)
                    return;
                if (event.key === Qt.Key_Y && root.supportYes) {
                    event.accepted = true;
                    btnYes.clicked();
                } else if (event.key === Qt.Key_N && root.supportNo) {
                    event.accepted = true;
                    btnNo.clicked();
                }
            }

            function answerReturn() {
                if (root.cancelByDefault && root.supportCancel)
                    btnCancel.clicked();
                else if (root.supportYes)
                    btnYes.clicked();
                else if (root.supportOk)
                    btnOk.clicked();
            }

            QbText {
                id: txt
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.top
                anchors.topMargin: theme.marginL
                width: parent.width - 2 * theme.margin
                wrapMode: Text.Wrap
            }

            Row {
                id: btnRow
                height: theme.dp(32)
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter

                QbButton {
                    id: btnOk
                    readonly property string test_key: "ok"
                    label: APP.TEXT_DIALOG_OK_BUTTON
                    visible: root.supportOk
                    // A hidden button must not keep the focus and take Return.
                    focus: root.supportOk
                    KeyNavigation.tab: btnYes
                    KeyNavigation.backtab: btnCancel
                    onClicked: { root.ok(); root.close(); }
                }
                QbButton {
                    id: btnYes
                    readonly property string test_key: "yes"
                    label: root.yesLabel
                    visible: root.supportYes
                    focus: root.supportYes && !(root.cancelByDefault && root.supportCancel)
                    KeyNavigation.tab: btnNo
                    KeyNavigation.backtab: btnOk
                    onClicked: { root.yes(); root.close(); }
                }
                QbButton {
                    id: btnNo
                    readonly property string test_key: "no"
                    label: root.noLabel
                    visible: root.supportNo
                    KeyNavigation.tab: btnCancel
                    KeyNavigation.backtab: btnYes
                    onClicked: { root.no(); root.close(); }
                }
                QbButton {
                    id: btnCancel
                    readonly property string test_key: "cancel"
                    label: root.cancelLabel
                    visible: root.supportCancel
                    focus: root.cancelByDefault && root.supportCancel
                    KeyNavigation.tab: btnYes
                    KeyNavigation.backtab: btnNo
                    onClicked: { root.cancel(); root.close(); }
                }
            }
        }
    }
}
