import QtQuick 2.6
import QtQuick.Window 2.2
import QtQuick.Controls 2.3
import QuibelClient.Control 1.0
import QuibelClient.ModelQmlBridge 1.0

// The question before going online: each amplifier of the project with what going online would
// change on it, read from the amplifiers while the dialog opens; then reading from them, writing
// the project to them, or neither. Return takes the default: reading when any amplifier differs,
// writing when all are the same; while an amplifier was not read there is no default.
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
    readonly property var details: applicationState.data ? applicationState.data.goOnlinePreviewDetails : []
    readonly property string unread: applicationState.data ? applicationState.data.goOnlinePreviewUnread : ""
    readonly property string progress: applicationState.data ? applicationState.data.goOnlinePreviewProgress : ""
    readonly property bool differs: applicationState.data ? applicationState.data.goOnlinePreviewDiffers : false
    readonly property bool readByDefault: !pending && unread === "" && differs
    readonly property bool writeByDefault: !pending && unread === "" && !differs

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

    function answerDefault() {
        if (root.readByDefault)
            root.answer(true);
        else if (root.writeByDefault)
            root.answer(false);
    }

    Popup {
        id: popup

        readonly property real chrome: theme.dp(32) + 2 * theme.marginL
        readonly property real wanted: chrome + question.height + notRead.height + rowColumn.height
                                       + buttons.height + 4 * theme.margin

        modal: true
        Overlay.modal: null
        closePolicy: Popup.NoAutoClose
        padding: 0
        width: theme.dp(640)
        // Never taller than the window: the list scrolls, the buttons stay in reach.
        height: parent ? Math.min(wanted, parent.height - 2 * theme.margin) : wanted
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

            Keys.onReturnPressed: root.answerDefault()
            Keys.onEnterPressed: root.answerDefault()
            Keys.onEscapePressed: btnCancel.clicked()

            QbText {
                id: question
                readonly property string test_key: "goOnlineQuestion"
                anchors.top: parent.top
                anchors.topMargin: theme.marginL
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width - 2 * theme.margin
                wrapMode: Text.Wrap
                text: root.pending ? (root.progress !== "" ? root.progress : APP.TEXT_GOONLINE_READING)
                                   : APP.TEXT_GOONLINE_QUESTION
            }

            QbText {
                id: notRead
                readonly property string test_key: "goOnlineNotRead"
                anchors.top: question.bottom
                anchors.topMargin: visible ? theme.margin : 0
                anchors.left: question.left
                anchors.right: question.right
                visible: !root.pending && root.unread !== ""
                height: visible ? implicitHeight : 0
                wrapMode: Text.Wrap
                color: theme.yellow01
                text: root.unread
            }

            // At most a rack's eight amplifiers: every row is made at once, and the list scrolls
            // where they do not fit.
            Flickable {
                id: rows
                readonly property string test_key: "goOnlineRows"
                anchors.top: notRead.bottom
                anchors.topMargin: theme.margin
                anchors.bottom: buttons.top
                anchors.bottomMargin: theme.margin
                anchors.left: question.left
                anchors.right: question.right
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                contentWidth: width
                contentHeight: rowColumn.height
                ScrollBar.vertical: ScrollBar {
                    readonly property string test_key: "goOnlineScrollBar"
                    policy: rows.contentHeight > rows.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
                }

                Column {
                    id: rowColumn
                    width: rows.width - theme.dp(16)
                    spacing: theme.dp(4)

                    Repeater {
                        model: root.pending ? [] : root.names

                        Column {
                            id: row
                            readonly property string test_key: "goOnlineRow"
                            readonly property string test_name: modelData
                            readonly property string test_state: root.states[index] || ""
                            readonly property string fullList: root.details[index] || ""
                            property bool expanded: false
                            width: rowColumn.width
                            spacing: theme.dp(2)

                            Row {
                                spacing: theme.margin
                                QbText {
                                    width: theme.dp(160)
                                    elide: Text.ElideRight
                                    text: modelData
                                }
                                QbText {
                                    width: row.width - theme.dp(160) - theme.margin
                                           - (more.visible ? more.width + theme.margin : 0)
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 3
                                    elide: Text.ElideRight
                                    text: row.test_state
                                }
                                QbButton {
                                    id: more
                                    readonly property string test_key: "goOnlineDetails"
                                    visible: row.fullList !== ""
                                    width: theme.dp(72)
                                    // Return stays the dialog's.
                                    focusPolicy: Qt.NoFocus
                                    label: row.expanded ? APP.TEXT_GOONLINE_LESS : APP.TEXT_GOONLINE_ALL
                                    onClicked: row.expanded = !row.expanded
                                }
                            }
                            // The full list, one item a line.
                            QbText {
                                readonly property string test_key: "goOnlineFullList"
                                x: theme.dp(160) + theme.margin
                                width: row.width - x
                                visible: row.expanded
                                wrapMode: Text.Wrap
                                text: row.fullList
                            }
                        }
                    }
                }
            }

            Row {
                id: buttons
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
                    selected: root.writeByDefault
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
