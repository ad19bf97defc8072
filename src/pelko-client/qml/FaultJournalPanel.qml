import QtQuick 2.6
import QtQuick.Dialogs 1.1
import QtQuick.Controls 2.3 as Controls
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.Control 1.0

// The fault journal over the supervision table: newest entry on top, a scroll bar, a filter by
// amplifier and the export as CSV. It stays open until closed; while open the journal counts as
// seen.
Controls.Popup {
    id: root

    readonly property string test_key: "faultJournal"
    readonly property var rows: screenState.data ? screenState.data.faultJournalEntrys : null

    modal: false
    closePolicy: Controls.Popup.CloseOnEscape
    padding: theme.margin

    onOpened: {
        list.positionViewAtEnd();
        list.followNewest = true;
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

    // "All amplifiers", then every amplifier the journal names, also one no longer in the rack,
    // by the name its rows show.
    readonly property var filterChoices: {
        var choices = [{ text: APP.TEXT_SUPERVISION_JOURNAL_ALL, serial: "" }];
        var serials = screenState.data ? screenState.data.journalAmplifierSerials : [];
        var names = screenState.data ? screenState.data.journalAmplifierNames : [];
        for (var i = 0; i < serials.length && i < names.length; ++i)
            choices.push({ text: names[i], serial: serials[i] });
        return choices;
    }
    readonly property int filterIndex: {
        var serial = screenState.data ? screenState.data.journalFilter : "";
        for (var i = 0; i < filterChoices.length; ++i) {
            if (filterChoices[i].serial === serial)
                return i;
        }
        return 0;
    }

    // The project's own folder, else the home folder: where the export goes by default.
    function exportFolder() {
        var path = applicationState.data ? applicationState.data.projectFileUri : "";
        var cut = path.lastIndexOf("/");
        if (path === "" || cut < 0)
            return exportDialog.shortcuts.home;
        return "file://" + path.substring(0, cut).split("/").map(encodeURIComponent).join("/");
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
                model: root.filterChoices
                textRole: "text"
                currentIndex: root.filterIndex
                onActivated: userActions.setFaultJournalFilter(root.filterChoices[index].serial)
            }
            QbButton {
                readonly property string test_key: "journalExport"
                width: theme.dp(96)
                height: theme.dp(28)
                label: APP.TEXT_SUPERVISION_JOURNAL_EXPORT
                onClicked: {
                    exportDialog.visible = true;
                    // Qt's widget dialog takes its folder only once it is shown.
                    exportDialog.folder = root.exportFolder();
                }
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
        // At the newest row the view follows the entries that come; scrolled away, it stays put.
        property bool followNewest: true
        anchors.top: header.bottom
        anchors.topMargin: theme.spacing
        anchors.left: parent.left
        anchors.right: parent.right
        height: Math.min(parent.height - header.height - theme.spacing, contentHeight)
        clip: true
        verticalLayoutDirection: ListView.BottomToTop
        model: root.rows
        onCountChanged: {
            if (followNewest)
                Qt.callLater(list.positionViewAtEnd);
        }
        onMovementEnded: followNewest = atYBeginning
        Controls.ScrollBar.vertical: Controls.ScrollBar {
            id: scrollBar
            readonly property string test_key: "journalScrollBar"
            policy: list.contentHeight > list.height ? Controls.ScrollBar.AlwaysOn : Controls.ScrollBar.AlwaysOff
            onPressedChanged: {
                if (!pressed)
                    list.followNewest = list.atYBeginning;
            }
            contentItem: Rectangle {
                objectName: "journalScrollHandle"
                implicitWidth: theme.dp(8)
                color: scrollBar.pressed || scrollBar.hovered ? theme.accentColor2 : theme.gray05
                border.width: theme.dp(1)
                border.color: theme.gray09
            }
            background: Rectangle { color: theme.gray07 }
        }
        delegate: Item {
            readonly property string test_key: "journalRow"
            readonly property string test_text: rowText.text
            width: list.width - scrollBar.width
            height: theme.dp(20)
            QbText {
                id: rowText
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                font.pixelSize: theme.dp(11)
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                color: modelData && (modelData.change === "rose" || modelData.change === "lost" || modelData.change === "failed")
                       ? theme.red01 : theme.gray01
                text: modelData ? [modelData.timeText, modelData.amplifierText, modelData.channel, modelData.event,
                                   modelData.change]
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
        folder: shortcuts.home
        onAccepted: {
            userActions.exportFaultJournal(exportDialog.fileUrl.toString());
            exportDialog.visible = false;
        }
        onRejected: exportDialog.visible = false
    }
}
