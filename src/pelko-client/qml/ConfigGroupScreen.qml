import QtQuick 2.6
import QtQuick.Dialogs 1.1
import QtQuick.Controls 2.3 as CT
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.Control 1.0
import Pelko.Enums 1.0

// The configuration groups: one tab per group, the rack with a channel column beside it that
// assigns channels to the selected group, and the group's settings. Offline everything is
// editable; online the same values show read-only. Edits that drop the project's scenes ask
// first.
Item {
    id: root

    readonly property string test_key: "configGroupScreen"
    readonly property string test_screen: "configgroup"
    readonly property bool isOnline: applicationState.data && applicationState.data.online ? true : false

    readonly property var screenState: configGroupScreenState.data
    readonly property bool showContent: screenState ? screenState.showContent : false
    readonly property bool isSpeakerSettingEditable: screenState ? screenState.isSpeakerSettingEditable : false

    // Adds or removes a slot's channel by its group state when the change runs, which may be
    // after the scene question.
    function toggleChannel(slot, channelA) {
        if (root.isOnline)
            return;
        sceneRemovalConfirmDialog.show(function() {
            if (!slot)
                return;
            var state = channelA ? slot.channelAGroupState : slot.channelBGroupState;
            var channelId = channelA ? slot.channelAId : slot.channelBId;
            if (state == AmplifierRackSlotChannelGroupStateEnum.SELECTED)
                userActions.setConfigGroupChannel(channelId, false);
            else if (state == AmplifierRackSlotChannelGroupStateEnum.AVAILABLE)
                userActions.setConfigGroupChannel(channelId, true);
        });
    }

    function switchToPeqScreen(mode) {
        userActions.switchToConfigGroupPeqScreen(root.screenState ? root.screenState.configGroupServerId : "", mode);
    }

    SceneRemovalConfirmDialog {
        id: sceneRemovalConfirmDialog
    }

    QbEntityProxy {
        id: applicationState
        entityAlias: APP.ALIAS_APPLICATIONSTATE
    }

    QbEntityProxy {
        id: configGroupScreenState
        entityAlias: APP.ALIAS_CONFIGGROUPSCREENSTATE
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
                readonly property string test_key: "amplifier_" + (modelData ? modelData.index : 0)
                readonly property int test_slotIndex: modelData ? modelData.index : 0

                hideContent: modelData && modelData.state == AmplifierRackSlotStateEnum.EMPTY ? true : false
                showChannels: true
                spaceBeforeElement: modelData && modelData.index % APP.RACK_SECTION_SIZE == 0 ? true : false
                deviceName: modelData ? modelData.deviceName : ""
                amplifierTypeId: modelData ? modelData.typeId : ""
                isBridged: modelData ? modelData.bridged : false
                isTemplate: modelData ? modelData.state == AmplifierRackSlotStateEnum.TEMPLATE : false
                isDiscovered: modelData ? modelData.discovered : false
                isOnline: modelData ? modelData.online : false
                isLost: modelData ? modelData.lost === true : false
                channelAAcronym: modelData ? modelData.channelAAcronym : ""
                channelBAcronym: modelData ? modelData.channelBAcronym : ""
            }
        }
    }

    Item {
        anchors.margins: theme.margin
        anchors.top: parent.top
        anchors.left: leftPane.right
        anchors.leftMargin: theme.marginXL
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        QbText {
            anchors.centerIn: parent
            text: APP.TEXT_CONFIGGROUP_NOGROUP
            color: theme.gray02
            visible: !root.showContent
        }
    }

    Item {
        anchors.margins: theme.margin
        anchors.top: parent.top
        anchors.left: leftPane.right
        anchors.leftMargin: theme.margin
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        TabList {
            id: tabs
            anchors.top: parent.top
            width: parent.width
            tabs: root.screenState ? root.screenState.configGroupTabs : 0
            selectedTabId: root.screenState ? root.screenState.configGroupServerId : undefined
            showAddButton: !root.isOnline
            onTabAdd: sceneRemovalConfirmDialog.show(function() { userActions.addConfigGroup(); })
            onTabSelected: userActions.selectConfigGroup(tabId)
        }

        Rectangle {
            id: channelSelection
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.topMargin: theme.rackView.spacingBeforeFirstRack - theme.dp(8)
            visible: root.showContent

            Item {
                x: theme.dp(4)
                y: theme.dp(-28)
                width: parent.width
                height: theme.dp(24)
                visible: root.screenState ? !root.screenState.isConfigGroupUsed : false

                QbIcon {
                    objectName: "inactiveWarningIcon"
                    colorKey: "yellow01"
                    key: APP.ICONKEY_WARNING

                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: false
                        onClicked: configGroupUsedWarning.open()
                    }
                }

                ConfirmDialog {
                    id: configGroupUsedWarning
                    text: APP.TEXT_CONFIGGROUP_INACTIVEWARNING
                    supportYes: false
                    supportNo: false
                    supportCancel: false
                    supportOk: true
                }
            }

            Column {
                anchors.fill: parent
                spacing: theme.rackView.spacingBetweenSlots

                Repeater {
                    model: applicationState.data ? applicationState.data.amplifierRackSlots : 0

                    Rectangle {
                        id: channelRow
                        objectName: "channelRow"

                        readonly property var slot: modelData
                        readonly property real tileHeight: theme.amplifierTile.size.height
                        readonly property bool filled: slot ? slot.state != AmplifierRackSlotStateEnum.EMPTY : false
                        readonly property bool bridged: slot ? slot.bridged : false
                        readonly property int groupStateA: slot ? slot.channelAGroupState : AmplifierRackSlotChannelGroupStateEnum.UNKNOWN
                        readonly property int groupStateB: slot ? slot.channelBGroupState : AmplifierRackSlotChannelGroupStateEnum.UNKNOWN
                        readonly property real heightA: bridged ? tileHeight - 2 * theme.borderWidth : tileHeight / 2

                        color: "transparent"
                        width: theme.dp(32)
                        height: tileHeight + (slot && slot.index % APP.RACK_SECTION_SIZE == 0 ? theme.rackView.spacingBetweenRacks : 0)

                        QbButton {
                            id: channelAButton
                            readonly property string test_channel_a_button_index: channelRow.slot ? String(channelRow.slot.index) : ""
                            y: 0
                            width: parent.width
                            height: channelRow.heightA
                            visible: !root.isOnline && channelRow.filled
                                     && channelRow.groupStateA != AmplifierRackSlotChannelGroupStateEnum.UNAVAILABLE
                            selectable: true
                            selected: channelRow.groupStateA == AmplifierRackSlotChannelGroupStateEnum.SELECTED
                            enabled: !root.isOnline
                            label: ""
                            onClicked: root.toggleChannel(channelRow.slot, true)

                            QbText {
                                anchors.centerIn: parent
                                text: APP.TEXT_CHANNEL_SELECTED
                                visible: channelAButton.selected
                            }
                        }
                        QbButton {
                            id: channelBButton
                            readonly property string test_channel_b_button_index: channelRow.slot ? String(channelRow.slot.index) : ""
                            y: channelRow.tileHeight / 2
                            width: parent.width
                            height: channelRow.tileHeight / 2
                            visible: !root.isOnline && !channelRow.bridged && channelRow.filled
                                     && channelRow.groupStateB != AmplifierRackSlotChannelGroupStateEnum.UNAVAILABLE
                            selectable: true
                            selected: channelRow.groupStateB == AmplifierRackSlotChannelGroupStateEnum.SELECTED
                            enabled: !root.isOnline
                            label: ""
                            onClicked: root.toggleChannel(channelRow.slot, false)

                            QbText {
                                anchors.centerIn: parent
                                text: APP.TEXT_CHANNEL_SELECTED
                                visible: channelBButton.selected
                            }
                        }
                        Rectangle {
                            objectName: "channelAIndicator"
                            y: 0
                            width: parent.width
                            height: channelRow.heightA
                            visible: root.isOnline && channelRow.groupStateA == AmplifierRackSlotChannelGroupStateEnum.SELECTED
                            color: theme.gray09
                            border.width: theme.dp(1)
                            border.color: theme.gray04

                            QbText {
                                anchors.centerIn: parent
                                text: APP.TEXT_CHANNEL_SELECTED
                            }
                        }
                        Rectangle {
                            objectName: "channelBIndicator"
                            y: channelRow.tileHeight / 2
                            width: parent.width
                            height: channelRow.tileHeight / 2
                            visible: root.isOnline && !channelRow.bridged
                                     && channelRow.groupStateB == AmplifierRackSlotChannelGroupStateEnum.SELECTED
                            color: theme.gray09
                            border.width: theme.dp(1)
                            border.color: theme.gray04

                            QbText {
                                anchors.centerIn: parent
                                text: APP.TEXT_CHANNEL_SELECTED
                            }
                        }
                    }
                }
            }
        }

        QbCellContainer {
            id: settingsGrid
            objectName: "settingsGrid"

            property int labelColumnWidth: 4
            property int controlColumnDefaultWidth: 8
            property int loadLimitRowIndex: root.isSpeakerSettingEditable ? 17 : 10

            // A bound typed into one limit box holds until the model reports that limit or
            // another group is shown; then both boxes follow the model again.
            property var lowBoundOfHigh: undefined
            property var highBoundOfLow: undefined

            visible: root.showContent
            anchors.top: parent.top
            anchors.topMargin: theme.dp(56)
            anchors.left: channelSelection.right
            anchors.leftMargin: theme.dp(64)
            anchors.right: parent.right
            anchors.bottom: bottomColumn.top
            showBoundingRect: false
            showBoundingRectOfAllChildren: false

            Connections {
                target: root.screenState
                function onLoadLimitLowChanged() { settingsGrid.lowBoundOfHigh = undefined; }
                function onLoadLimitHighChanged() { settingsGrid.highBoundOfLow = undefined; }
                function onConfigGroupServerIdChanged() {
                    settingsGrid.lowBoundOfHigh = undefined;
                    settingsGrid.highBoundOfLow = undefined;
                }
            }

            QbCellLabel {
                grid.row: 0; grid.column: 0; grid.width: parent.labelColumnWidth
                text: APP.TEXT_CONFIGGROUP_LABEL
            }
            QbCellTextField {
                readonly property string test_key: "label_edit"
                grid.row: 0; grid.column: parent.labelColumnWidth; grid.width: 6
                visible: !root.isOnline
                value: root.screenState ? root.screenState.label : ""
                onUserChangedValue: userActions.changeConfigGroupName(text)
            }
            QbCellText {
                readonly property string test_key: "label"
                grid.row: 0; grid.column: parent.labelColumnWidth; grid.width: parent.controlColumnDefaultWidth
                visible: root.isOnline
                text: root.screenState ? root.screenState.label : ""
            }

            QbCellLabel {
                grid.row: 2; grid.column: 0; grid.width: parent.labelColumnWidth
                text: APP.TEXT_CONFIGGROUP_INPUTROUTING
            }
            QbCell {
                readonly property string test_key: "inputRouting_edit"
                grid.row: 2; grid.column: parent.labelColumnWidth; grid.width: parent.controlColumnDefaultWidth
                visible: !root.isOnline

                InputSourceSelection {
                    x: parent.cellStyle.defaultMargin
                    y: parent.cellStyle.defaultMargin
                    routing: root.screenState ? root.screenState.inputRouting : ""
                    onChanged: userActions.changeConfigGroupInputRouting(mode)
                }
            }
            QbCellText {
                readonly property string test_key: "inputRouting"
                grid.row: 2; grid.column: parent.labelColumnWidth; grid.width: parent.controlColumnDefaultWidth
                visible: root.isOnline
                text: root.screenState ? root.screenState.inputRouting : ""
            }

            QbCellLabel {
                grid.row: 4; grid.column: 0; grid.width: parent.labelColumnWidth
                grid.height: root.isSpeakerSettingEditable ? 13 : 6
                text: APP.TEXT_CONFIGGROUP_SPEAKERSETTING
            }
            QbCell {
                grid.row: 4; grid.column: parent.labelColumnWidth; grid.width: parent.controlColumnDefaultWidth + 4; grid.height: 2

                Rectangle {
                    color: "transparent"
                    anchors.fill: parent
                    anchors.margins: theme.dp(4)

                    QbIcon {
                        objectName: "speakerSettingWarningIcon"
                        colorKey: "yellow01"
                        key: APP.ICONKEY_WARNING
                        y: theme.dp(4)

                        MouseArea {
                            anchors.fill: parent
                            hoverEnabled: false
                            onClicked: configGroupSpeakerSettingWarning.open()
                        }
                    }

                    ConfirmDialog {
                        id: configGroupSpeakerSettingWarning
                        text: APP.TEXT_CONFIGGROUP_SPEAKERSETTING_WARNING
                        supportYes: false
                        supportNo: false
                        supportCancel: false
                        supportOk: true
                    }

                    QbText {
                        id: speakerSettingWarningText
                        text: APP.TEXT_CONFIGGROUP_SPEAKERSETTING_WARNING_SHORT
                        color: theme.gray02
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: theme.dp(28)
                    }
                }
            }
            QbCellText {
                readonly property string test_key: "speakerSetting"
                grid.row: 6; grid.column: parent.labelColumnWidth; grid.width: 10
                text: root.screenState ? root.screenState.speakerSetting : ""
                font.pixelSize: theme.dp(16)
            }
            QbCellButton {
                id: loadButton
                readonly property string test_key: "CONFIGGROUP_load"
                grid.row: 8; grid.column: parent.labelColumnWidth; grid.width: 3; grid.height: 2
                visible: !root.isOnline
                text: APP.TEXT_CONFIGGROUP_SPEAKERSETTING_LOADSETTING_BUTTON
                onClicked: sceneRemovalConfirmDialog.show(function() {
                    speakerSettingFileDialogBlocker.parent = root.CT.ApplicationWindow.overlay ? root.CT.ApplicationWindow.overlay
                                                                                                 : rootWindow.overlay;
                    speakerSettingFileDialog.visible = true;
                })

                FileDialog {
                    id: speakerSettingFileDialog
                    objectName: "speakerSettingFileDialog"
                    title: APP.TEXT_CONFIGGROUP_SPEAKERSETTING_LOADSETTING_DIALOG_TITLE
                    nameFilters: [APP.FILEFILTER_SPEAKERSETTING]
                    folder: root.screenState ? root.screenState.speakerSettingDirectory : ""
                    onAccepted: {
                        userActions.setConfigGroupSpeakerSetting(speakerSettingFileDialog.fileUrl.toString());
                        speakerSettingFileDialog.visible = false;
                    }
                    onRejected: speakerSettingFileDialog.visible = false
                }
                CT.Popup {
                    id: speakerSettingFileDialogBlocker
                    objectName: "speakerSettingFileDialogBlocker"
                    modal: true
                    CT.Overlay.modal: null
                    closePolicy: CT.Popup.NoAutoClose
                    visible: speakerSettingFileDialog.visible
                    parent: root.CT.ApplicationWindow.overlay
                    width: parent ? parent.width : 0
                    height: parent ? parent.height : 0
                    background: Item {}
                }
            }
            QbCellButton {
                readonly property string test_key: "CONFIGGROUP_clear"
                grid.row: 8; grid.column: parent.labelColumnWidth + 3; grid.width: 3; grid.height: 2
                visible: !root.isOnline && !root.isSpeakerSettingEditable
                text: APP.TEXT_CONFIGGROUP_SPEAKERSETTING_CLEARSETTING_BUTTON
                onClicked: sceneRemovalConfirmDialog.show(function() { userActions.clearConfigGroupSpeakerSetting(); })
            }
            QbCell {
                grid.row: 10; grid.column: parent.labelColumnWidth; grid.width: parent.controlColumnDefaultWidth; grid.height: 7

                Row {
                    anchors.fill: parent
                    anchors.margins: parent.cellStyle.defaultMargin
                    spacing: theme.spacingXL
                    visible: root.isSpeakerSettingEditable

                    Bodeplot {
                        id: peq
                        readonly property string test_key: "CONFIGGROUP_peq"
                        width: theme.dp(128)
                        height: theme.dp(128)
                        preview: true
                        showPEQ: true
                        peqId: root.screenState && root.screenState.speakerSettingPeq ? root.screenState.speakerSettingPeq.id : ""

                        MouseArea {
                            anchors.fill: parent
                            hoverEnabled: false
                            onClicked: root.switchToPeqScreen(APP.KEY_CONFIGGROUPPEQ_MODE_PEQ)
                        }
                    }
                    Bodeplot {
                        id: xover
                        readonly property string test_key: "CONFIGGROUP_xover"
                        width: theme.dp(128)
                        height: theme.dp(128)
                        preview: true
                        showXOver: true
                        xOverId: root.screenState && root.screenState.speakerSettingXOver ? root.screenState.speakerSettingXOver.id : ""

                        MouseArea {
                            anchors.fill: parent
                            hoverEnabled: false
                            onClicked: root.switchToPeqScreen(APP.KEY_CONFIGGROUPPEQ_MODE_XOVER)
                        }
                    }
                    Limiter {
                        id: limiter
                        readonly property string test_key: "CONFIGGROUP_limiter"
                        width: theme.dp(128)
                        height: theme.dp(128)
                        preview: true
                        showPeakLimiter: true
                        peakLimiterId: root.screenState && root.screenState.speakerSettingPeakLimiter
                                       ? root.screenState.speakerSettingPeakLimiter.id : ""

                        MouseArea {
                            anchors.fill: parent
                            hoverEnabled: false
                            onClicked: root.switchToPeqScreen(APP.KEY_CONFIGGROUPPEQ_MODE_PEAKLIMITER)
                        }
                    }
                }
            }

            QbCellLabel {
                grid.row: parent.loadLimitRowIndex; grid.column: 0; grid.width: parent.labelColumnWidth
                text: APP.TEXT_CONFIGGROUP_LOADLIMIT
            }
            QbCellSpinBox {
                id: loadLimitLowSpinner
                readonly property string test_key: "loadlimit_low"
                grid.row: parent.loadLimitRowIndex; grid.column: parent.labelColumnWidth; grid.width: 3; grid.height: 2
                visible: !root.isOnline
                confirmMode: true
                suffix: APP.CONFIGGROUP_LOADLIMIT_UNIT
                fromIn: APP.CONFIGGROUP_LOADLIMIT_MIN
                toIn: settingsGrid.highBoundOfLow !== undefined ? settingsGrid.highBoundOfLow
                    : root.screenState && root.screenState.loadLimitHigh !== undefined ? root.screenState.loadLimitHigh
                    : APP.CONFIGGROUP_LOADLIMIT_MAX
                valueIn: root.screenState ? root.screenState.loadLimitLow : APP.CONFIGGROUP_LOADLIMIT_MIN
                onUserChangedValue: {
                    userActions.setConfigGroupLoadLimitLow(value);
                    settingsGrid.lowBoundOfHigh = value;
                }
            }
            QbCellSpinBox {
                id: loadLimitHighSpinner
                readonly property string test_key: "loadlimit_high"
                grid.row: parent.loadLimitRowIndex; grid.column: parent.labelColumnWidth + 3; grid.width: 3; grid.height: 2
                visible: !root.isOnline
                confirmMode: true
                suffix: APP.CONFIGGROUP_LOADLIMIT_UNIT
                fromIn: settingsGrid.lowBoundOfHigh !== undefined ? settingsGrid.lowBoundOfHigh
                      : root.screenState && root.screenState.loadLimitLow !== undefined ? root.screenState.loadLimitLow
                      : APP.CONFIGGROUP_LOADLIMIT_MIN
                toIn: APP.CONFIGGROUP_LOADLIMIT_MAX
                valueIn: root.screenState ? root.screenState.loadLimitHigh : APP.CONFIGGROUP_LOADLIMIT_MAX
                onUserChangedValue: {
                    userActions.setConfigGroupLoadLimitHigh(value);
                    settingsGrid.highBoundOfLow = value;
                }
            }
            QbCellText {
                objectName: "loadLimits"
                grid.row: parent.loadLimitRowIndex; grid.column: parent.labelColumnWidth; grid.width: 4
                visible: root.isOnline
                text: root.screenState ? root.screenState.loadLimitLow + APP.CONFIGGROUP_LOADLIMIT_UNIT + " - "
                                         + root.screenState.loadLimitHigh + APP.CONFIGGROUP_LOADLIMIT_UNIT : ""
            }
        }

        QbCellContainer {
            id: bottomColumn
            visible: root.showContent
            anchors.left: channelSelection.right
            anchors.leftMargin: theme.dp(64)
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: theme.marginL
            showBoundingRect: false
            showBoundingRectOfAllChildren: false

            QbCellButton {
                readonly property string test_key: "deletegroup"
                grid.row: 0; grid.column: 4; grid.width: 4; grid.height: 2
                text: APP.TEXT_CONFIGGROUP_DELETEGROUP_BUTTON
                styleHover: QbButtonDefaultStyles.redHoverStyle
                visible: !root.isOnline
                onClicked: sceneRemovalConfirmDialog.show(function() { deleteConfigGroupConfirm.open(); })

                ConfirmDialog {
                    id: deleteConfigGroupConfirm
                    text: APP.TEXT_CONFIGGROUP_DELETEGROUP_BUTTON_CONFIRM.arg(root.screenState ? root.screenState.label : "")
                    supportCancel: false
                    onYes: userActions.deleteConfigGroup()
                }
            }
        }
    }
}
