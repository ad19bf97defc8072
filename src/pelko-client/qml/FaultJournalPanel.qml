import QtQuick 2.6
import QtQuick.Dialogs 1.1
import QtQuick.Controls 2.3 as Controls
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.Control 1.0

// The fault journal over the supervision table: newest entry on top, a filter by amplifier and
// the export as CSV. It stays open until closed; while open the journal counts as seen.
Controls.Popup {
    id: root

    readonly property string test_key: "faultJournal"
    readonly property var rows: screenState.data ? screenState.data.faultJournalEntrys : null

    modal: false
    closePolicy: Controls.Popup.CloseOnEscape
    padding: theme.margin

    onOpened: {
        list.positionViewAtEnd();
        userActions.viewFaultJournal(true);
    }
    onClosed: userActions.viewFaultJournal(false)

    background: Rectangle {
        color: theme.gray08
        border.width: theme.borderWidth
        border.color: theme.gray05
    }

    QbEntityProxy {
        id: screenState
        entityAlias: APP.ALIAS_SUPERVISIONSCREENSTATE
    }
    QbEntityProxy {
        id: applicationState
        entityAlias: APP.ALIAS_APPLICATIONSTATE
    }

    // "All amplifiers", then every amplifier of the rack by its name (else its serial number).
    function filterChoices() {
        var choices = [{ text: APP.TEXT_SUPERVISION_JOURNAL_ALL, serial: "" }];
        var slots = applicationState.data ? applicationState.data.amplifierRackSlots : [];
        for (var i = 0; i < slots.length; ++i) {
            var slot = slots[i];
            if (slot && slot.serialnumber !== "")
                choices.push({ text: slot.deviceName !== "" ? slot.deviceName : slot.serialnumber, serial: slot.serialnumber });
        }
        return choices;
    }

    Item {
        id: header
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: theme.dp(32)

        QbText {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: APP.TEXT_SUPERVISION_JOURNAL
            textFormat: Text.PlainText
        }
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: theme.spacing

            QbComboBox {
                id: filter
                readonly property string test_key: "journalFilter"
                width: theme.dp(160)
                height: theme.dp(28)
                model: root.filterChoices()
                textRole: "text"
                onActivated: userActions.setFaultJournalFilter(model[index].serial)
            }
            QbButton {
                readonly property string test_key: "journalExport"
                width: theme.dp(96)
                height: theme.dp(28)
                label: APP.TEXT_SUPERVISION_JOURNAL_EXPORT
                onClicked: exportDialog.visible = true
            }
            QbButton {
                readonly property string test_key: "journalClose"
                width: theme.dp(64)
                height: theme.dp(28)
                label: APP.TEXT_SUPERVISION_JOURNAL_CLOSE
                onClicked: root.close()
            }
        }
    }

    // Listed oldest first: laid out from the bottom, the newest entry is the top row. No higher
    // than its rows, so a short list starts under the header.
    ListView {
        id: list
        readonly property string test_key: "journalList"
        anchors.top: header.bottom
        anchors.topMargin: theme.spacing
        anchors.left: parent.left
        anchors.right: parent.right
        height: Math.min(parent.height - header.height - theme.spacing, contentHeight)
        clip: true
        verticalLayoutDirection: ListView.BottomToTop
        model: root.rows
        // The newest row stays in sight as entries come.
        onCountChanged: Qt.callLater(list.positionViewAtEnd)
        delegate: Item {
            readonly property string test_key: "journalRow"
            readonly property string test_text: rowText.text
            width: list.width
            height: theme.dp(20)
            QbText {
                id: rowText
                anchors.verticalCenter: parent.verticalCenter
                font.pixelSize: theme.dp(11)
                textFormat: Text.PlainText
                color: modelData && (modelData.change === "rose" || modelData.change === "lost" || modelData.change === "failed")
                       ? theme.red01 : theme.gray01
                text: modelData ? [modelData.timeText,
                                   modelData.amplifierName !== "" ? modelData.amplifierName : modelData.serialNumber,
                                   modelData.channel, modelData.event, modelData.change]
                                  .filter(function(part) { return part !== ""; }).join("  ") : ""
            }
        }
    }

    QbText {
        readonly property string test_key: "journalEmpty"
        anchors.top: header.bottom
        anchors.topMargin: theme.spacing
        anchors.left: parent.left
        visible: list.count === 0
        font.pixelSize: theme.dp(11)
        textFormat: Text.PlainText
        color: theme.gray03
        text: APP.TEXT_SUPERVISION_JOURNAL_EMPTY
    }

    FileDialog {
        id: exportDialog
        readonly property string test_key: "journalExportDialog"
        title: APP.TEXT_SUPERVISION_JOURNAL_EXPORT_DIALOG_TITLE
        selectExisting: false
        selectMultiple: false
        nameFilters: [APP.FILEFILTER_CSVFILE]
        defaultSuffix: APP.CSV_FILE_EXTENSION
        folder: applicationState.data ? applicationState.data.projectFolder : shortcuts.home
        onAccepted: {
            userActions.exportFaultJournal(exportDialog.fileUrl.toString());
            exportDialog.visible = false;
        }
        onRejected: exportDialog.visible = false
    }
}
