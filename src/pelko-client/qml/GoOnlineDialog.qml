import QtQuick 2.6
import QtQuick.Window 2.2
import QtQuick.Controls 2.3
import QuibelClient.Control 1.0
import QuibelClient.ModelQmlBridge 1.0

// The question before going online: each amplifier of the project with what going online would
// change on it, read from the amplifiers while the dialog opens; then reading from them, writing
// the project to them, or neither. Return takes the default: reading when any amplifier differs.
Item {
    id: root

    signal read()
    signal write()

    QbEntityProxy {
        id: applicationState
        entityAlias: APP.ALIAS_APPLICATIONSTATE
    }

    readonly property bool pending: applicationState.data ? applicationState.data.goOnlinePreviewPending : false
    readonly property var names: applicationState.data ? applicationState.data.goOnlinePreviewNames : []
    readonly property var states: applicationState.data ? applicationState.data.goOnlinePreviewStates : []
    readonly property bool readByDefault: applicationState.data ? applicationState.data.goOnlinePreviewDiffers : false

    // Above every screen and centred in the whole window, whatever the host's place.
    function open() {
        if (root.ApplicationWindow.overlay)
            popup.parent = root.ApplicationWindow.overlay;
        else
            popup.parent = rootWindow.overlay;
        userActions.previewGoOnline();
        popup.open();
    }

    function close() {
        popup.close();
    }

    function answer(reading) {
        if (root.pending)
            return;
        root.close();
        if (reading)
            root.read();
        else
            root.write();
    }

    Popup {
        id: popup

        modal: true
        Overlay.modal: null
        closePolicy: Popup.NoAutoClose
        padding: 0
        width: theme.dp(560)
        height: question.height + rows.height + theme.dp(136)
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0

        focus: true
        onOpened: dialog.forceActiveFocus()

        QbDialog {
            id: dialog

            readonly property string test_key: "goOnlineDialog"

            anchors.fill: parent
            header: APP.TEXT_DIALOG_HEADER
            focus: true

            Keys.onReturnPressed: root.answer(root.readByDefault)
            Keys.onEnterPressed: root.answer(root.readByDefault)
            Keys.onEscapePressed: btnCancel.clicked()

            QbText {
                id: question
                anchors.top: parent.top
                anchors.topMargin: theme.marginL
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width - 2 * theme.margin
                wrapMode: Text.Wrap
                text: root.pending ? APP.TEXT_GOONLINE_READING : APP.TEXT_GOONLINE_QUESTION
            }

            Column {
                id: rows
                anchors.top: question.bottom
                anchors.topMargin: theme.margin
                anchors.left: question.left
                anchors.right: question.right

                Repeater {
                    model: root.pending ? [] : root.names
                    Row {
                        readonly property string test_key: "goOnlineRow"
                        readonly property string test_name: modelData
                        readonly property string test_state: root.states[index] || ""
                        spacing: theme.margin
                        QbText {
                            width: theme.dp(160)
                            elide: Text.ElideRight
                            text: modelData
                        }
                        QbText {
                            width: rows.width - theme.dp(160) - theme.margin
                            wrapMode: Text.Wrap
                            text: root.states[index] || ""
                        }
                    }
                }
            }

            Row {
                height: theme.dp(32)
                spacing: theme.dp(8)
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter

                QbButton {
                    id: btnRead
                    readonly property string test_key: "read"
                    width: theme.dp(200)
                    label: APP.TEXT_GOONLINE_READ_BUTTON
                    enabled: !root.pending
                    selected: root.readByDefault
                    onClicked: root.answer(true)
                }
                QbButton {
                    id: btnWrite
                    readonly property string test_key: "write"
                    width: theme.dp(200)
                    label: APP.TEXT_GOONLINE_WRITE_BUTTON
                    enabled: !root.pending
                    selected: !root.readByDefault
                    onClicked: root.answer(false)
                }
                QbButton {
                    id: btnCancel
                    readonly property string test_key: "cancel"
                    width: theme.dp(96)
                    label: APP.TEXT_DIALOG_CANCEL_BUTTON
                    onClicked: root.close()
                }
            }
        }
    }
}
