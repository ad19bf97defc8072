import QtQuick 2.6
import QtQuick.Dialogs 1.0
import QtQuick.Controls 2.3 as CT
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.Control 1.0
import Pelko.Enums 1.0

// One amplifier: pick it from the rack on the left, then rename it, switch its mode and load
// firmware into it. Name and mode are edited only offline; the firmware only offline, for a
// connected amplifier and never while an update runs.
Item {
    id: root

    readonly property string test_key: "amplifierScreen"
    readonly property string test_screen: "amplifier"
    readonly property string test_serialnumber: screenState ? screenState.serialNumber : ""
    readonly property bool test_screenReady: screenState ? screenState.showContent : false
    readonly property bool isOnline: applicationState.data ? applicationState.data.online === true : false

    readonly property var screenState: amplifierScreenState.data
    readonly property bool updateActive: screenState ? screenState.firmwareUpdateActive === true : false

    QbEntityProxy {
        id: applicationState
        entityAlias: APP.ALIAS_APPLICATIONSTATE
    }

    QbEntityProxy {
        id: amplifierScreenState
        entityAlias: APP.ALIAS_AMPLIFIERSCREENSTATE
    }

    QbEntityProxy {
        id: ampliferTypeProxy
        entityId: root.screenState ? String(root.screenState.typeId) : ""
    }

    SceneRemovalConfirmDialog {
        id: sceneRemovalConfirmDialog
    }

    RackViewPane {
        id: leftPane
        readonly property string test_key: "rackView"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.bottom: parent.bottom

        Repeater {
            model: applicationState.data ? applicationState.data.amplifierRackSlots : 0

            AmplifierItem {
                readonly property string test_key: "amplifier_" + (modelData ? modelData.index : "")
                readonly property int test_slotIndex: modelData ? modelData.index : 0
                selectionEnabled: true
                spaceBeforeElement: modelData ? modelData.index % APP.RACK_SECTION_SIZE === 0 : false
                hideContent: !modelData || modelData.state === AmplifierRackSlotStateEnum.EMPTY
                selected: modelData && root.screenState
                          && String(modelData.amplifierId) === String(root.screenState.amplifierServerId)
                          && String(modelData.amplifierId) !== APP.EMPTY_GUID
                deviceName: modelData ? modelData.deviceName : ""
                amplifierTypeId: modelData ? String(modelData.typeId) : ""
                onSelectionChanged: {
                    if (modelData)
                        userActions.selectAmplifierDevice(modelData.index);
                }
                showChannels: true
                isBridged: modelData ? modelData.bridged : false
                isTemplate: modelData ? modelData.state === AmplifierRackSlotStateEnum.TEMPLATE : false
                isDiscovered: modelData ? modelData.discovered : false
                isOnline: modelData ? modelData.online : false
                isLost: modelData ? modelData.lost === true : false
                channelAAcronym: modelData ? modelData.channelAAcronym : ""
                channelBAcronym: modelData ? modelData.channelBAcronym : ""
            }
        }
    }

    Item {
        anchors.top: parent.top
        anchors.left: leftPane.right
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: theme.margin
        anchors.leftMargin: theme.marginXL

        QbText {
            anchors.centerIn: parent
            text: APP.TEXT_AMPLIFIER_NOSELECTION
            color: theme.gray02
            visible: !(amplifierScreenState.data && amplifierScreenState.data.showContent)
        }
    }

    Column {
        anchors.top: parent.top
        anchors.left: leftPane.right
        anchors.right: parent.right
        anchors.margins: theme.margin
        anchors.leftMargin: theme.marginL
        spacing: theme.spacing
        visible: root.screenState ? root.screenState.showContent === true : false

        Item {
            width: parent.width
            height: theme.dp(32)
            QbIcon {
                key: APP.ICONKEY_AMPLIFIER_SECTION
                sizeClass: APP.QBICON_SIZECLASS_SMALL
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
            }
            QbText {
                text: APP.TEXT_AMPLIFIER_SECTION_TITLE
                textFormat: Text.PlainText
                anchors.left: parent.left
                anchors.leftMargin: theme.dp(32)
                anchors.verticalCenter: parent.verticalCenter
            }
            Rectangle {
                width: parent.width
                height: theme.dp(1)
                color: theme.gray05
                anchors.bottom: parent.bottom
            }
        }

        Item {
            width: parent.width
            height: theme.dp(8)
        }

        QbCellContainer {
            id: cells
            readonly property int labelColumnWidth: 4
            readonly property int controlColumnDefaultWidth: 6
            showBoundingRect: false
            showBoundingRectOfAllChildren: false

            QbCellLabel {
                grid { row: 0; column: 0; width: cells.labelColumnWidth; height: 2 }
                text: APP.TEXT_AMPLIFIER_NAME
            }
            QbCellTextField {
                readonly property string test_key: "name_edit"
                grid { row: 0; column: cells.labelColumnWidth; width: cells.controlColumnDefaultWidth; height: 2 }
                visible: !root.isOnline
                value: root.screenState ? root.screenState.deviceName : ""
                maximumLength: APP.AMPLIFIER_NAME_MAXLENGTH
                // Printable ASCII, space to tilde.
                validator: RegExpValidator {
                    regExp: /[ !"#$%&'()*+,\-.\/0-9:;<=>?@A-Z\[\\\]^_`a-z{|}~]+/
                }
                onUserChangedValue: userActions.changeAmpliferName(text)
            }
            QbCellText {
                readonly property string test_key: "name"
                grid { row: 0; column: cells.labelColumnWidth; width: cells.controlColumnDefaultWidth; height: 2 }
                visible: root.isOnline
                text: root.screenState ? root.screenState.deviceName : ""
            }

            QbCellLabel {
                grid { row: 2; column: 0; width: cells.labelColumnWidth; height: 2 }
                text: APP.TEXT_AMPLIFIER_MODEL
            }
            QbCellText {
                readonly property string test_key: "model"
                grid { row: 2; column: cells.labelColumnWidth; width: cells.controlColumnDefaultWidth; height: 2 }
                // Only the entity the proxy was asked for: an earlier type shows nothing.
                text: ampliferTypeProxy.data
                      && String(ampliferTypeProxy.data.id) === String(ampliferTypeProxy.entityId)
                      ? ampliferTypeProxy.data.model : ""
            }

            QbCellLabel {
                grid { row: 4; column: 0; width: cells.labelColumnWidth; height: 2 }
                text: APP.TEXT_AMPLIFIER_PRESET
            }
            QbCellText {
                readonly property string test_key: "preset"
                grid { row: 4; column: cells.labelColumnWidth; width: cells.controlColumnDefaultWidth; height: 2 }
                text: root.screenState ? root.screenState.presetSlot + " " + root.screenState.presetTitle : ""
            }

            QbCellLabel {
                grid { row: 6; column: 0; width: cells.labelColumnWidth; height: 2 }
                text: APP.TEXT_AMPLIFIER_MODE
            }
            QbCell {
                readonly property string test_key: "mode_edit"
                grid { row: 6; column: cells.labelColumnWidth; width: cells.controlColumnDefaultWidth }
                visible: !root.updateActive && !root.isOnline
                Row {
                    x: parent.cellStyle.defaultMargin
                    y: parent.cellStyle.defaultMargin
                    QbButton {
                        readonly property string test_key: "mode_edit_normal"
                        selectable: true
                        width: theme.dp(64)
                        text: APP.KEY_AMLIFIER_MODE_NORMAL
                        selected: root.screenState ? !root.screenState.bridged : false
                        onClicked: sceneRemovalConfirmDialog.show(function() { userActions.changeAmpliferMode(false); })
                    }
                    QbButton {
                        readonly property string test_key: "mode_edit_bridged"
                        selectable: true
                        width: theme.dp(64)
                        text: APP.KEY_AMLIFIER_MODE_BRIDGED
                        selected: root.screenState ? root.screenState.bridged === true : false
                        onClicked: sceneRemovalConfirmDialog.show(function() { userActions.changeAmpliferMode(true); })
                    }
                }
            }
            QbCellText {
                readonly property string test_key: "mode"
                grid { row: 6; column: cells.labelColumnWidth; width: cells.controlColumnDefaultWidth; height: 2 }
                visible: root.isOnline
                text: root.screenState && root.screenState.bridged ? APP.KEY_AMLIFIER_MODE_BRIDGED
                                                                   : APP.KEY_AMLIFIER_MODE_NORMAL
            }

            // The label spans the whole firmware block down to the end of the log.
            QbCellLabel {
                grid { row: 8; column: 0; width: cells.labelColumnWidth; height: 16 }
                text: APP.TEXT_AMPLIFIER_FIRMWARE
            }
            QbCellText {
                readonly property string test_key: "firmware"
                grid { row: 8; column: cells.labelColumnWidth; width: cells.controlColumnDefaultWidth + 4; height: 2 }
                text: root.screenState && root.screenState.firmware !== "" ? root.screenState.firmware
                                                                           : APP.TEXT_AMPLIFIER_FIRMWARE_UNKNOWN
            }
            QbCellButton {
                id: firmwareUploadButtonCell
                readonly property string test_key: "firmware_upload"
                grid { row: 10; column: cells.labelColumnWidth; width: cells.controlColumnDefaultWidth; height: 2 }
                text: APP.TEXT_AMPLIFIER_FIRMWARE_UPLOAD_BUTTON
                visible: !root.isOnline && root.screenState !== null && root.screenState !== undefined
                         && root.screenState.firmwareUpdatePossible === true && !root.updateActive
                onClicked: firmwareFileDialog.visible = true

                FileDialog {
                    id: firmwareFileDialog
                    objectName: "firmwareFileDialog"
                    title: APP.TEXT_AMPLIFIER_FIRMWARE_UPLOAD_DIALOG_TITLE
                    nameFilters: [APP.FILEFILTER_FIRMWARE]
                    folder: root.screenState ? root.screenState.firmwareDirectory : ""
                    onAccepted: {
                        userActions.uploadFirmware(firmwareFileDialog.fileUrl.toString());
                        firmwareFileDialog.visible = false;
                    }
                    onRejected: firmwareFileDialog.visible = false
                }

                // Keeps the whole window from taking input while the file dialog is up.
                CT.Popup {
                    id: firmwareFileDialogPopup
                    objectName: "firmwareFileDialogPopup"
                    modal: true
                    CT.Overlay.modal: null
                    closePolicy: CT.Popup.NoAutoClose
                    parent: CT.ApplicationWindow.overlay
                    width: parent ? parent.width : 0
                    height: parent ? parent.height : 0
                    background: Item {}
                    visible: firmwareFileDialog.visible
                }
            }
            QbCellButton {
                readonly property string test_key: "firmware_clearLog"
                grid {
                    row: 10
                    column: firmwareUploadButtonCell.visible ? cells.labelColumnWidth + cells.controlColumnDefaultWidth
                                                             : cells.labelColumnWidth
                    width: 3
                    height: 2
                }
                text: APP.TEXT_AMPLIFIER_FIRMWARE_CLEARLOG
                visible: !root.isOnline && root.screenState !== null && root.screenState !== undefined
                         && !root.updateActive && firmwareLog.text.length > 0
                onClicked: userActions.clearFirmwareLog()
            }
            QbCellText {
                id: firmwareLog
                readonly property string test_key: "firmware_log"
                grid { row: 12; column: cells.labelColumnWidth; width: cells.controlColumnDefaultWidth + 4; height: 12 }
                text: root.screenState ? root.screenState.firmwareUpdateMessageLog : ""
                visible: true
            }
        }
    }
}
