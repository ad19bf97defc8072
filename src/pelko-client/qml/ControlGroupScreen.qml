import QtQuick 2.6
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.Control 1.0
import Pelko.Enums 1.0

// Builds control groups: tabs to pick one, its name, features, colour and tab position, and
// the rack channels that belong to it. Creating, deleting, renaming and channel assignment
// are offered only offline; every gesture is one userActions call.
Item {
    id: root

    readonly property string test_key: "controlGroupScreen"
    readonly property string test_screen: "controlgroup"
    readonly property bool isOnline: applicationState.data ? applicationState.data.online === true : false

    readonly property var screenState: controlGroupScreenState.data
    readonly property bool showContent: screenState ? screenState.showContent === true : false

    // Channel A or B of a slot: a selected channel leaves the group, an available one joins.
    function toggleChannel(groupState, channelId) {
        if (root.isOnline)
            return;
        if (groupState == AmplifierRackSlotChannelGroupStateEnum.SELECTED)
            userActions.setControlGroupChannel(channelId, false);
        else if (groupState == AmplifierRackSlotChannelGroupStateEnum.AVAILABLE)
            userActions.setControlGroupChannel(channelId, true);
    }

    QbEntityProxy {
        id: applicationState
        entityAlias: APP.ALIAS_APPLICATIONSTATE
    }

    QbEntityProxy {
        id: controlGroupScreenState
        entityAlias: APP.ALIAS_CONTROLGROUPSCREENSTATE
    }

    RackViewPane {
        id: leftPane
        readonly property string test_key: "rackView"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Repeater {
            model: applicationState.data ? applicationState.data.amplifierRackSlots : 0

            AmplifierItem {
                readonly property int test_slotIndex: modelData ? modelData.index : 0
                hideContent: !modelData || modelData.state == AmplifierRackSlotStateEnum.EMPTY
                showChannels: true
                spaceBeforeElement: modelData ? modelData.index % APP.RACK_SECTION_SIZE == 0 : false
                deviceName: modelData ? modelData.deviceName : ""
                amplifierTypeId: modelData ? String(modelData.typeId) : ""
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
        anchors.top: parent.top
        anchors.left: leftPane.right
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: theme.margin
        anchors.leftMargin: theme.marginXL

        QbText {
            anchors.centerIn: parent
            text: APP.TEXT_CONTROLGROUP_NOGROUP
            color: theme.gray02
            visible: !root.showContent
        }
    }

    Item {
        anchors.top: parent.top
        anchors.left: leftPane.right
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: theme.margin

        TabList {
            id: tabs
            anchors.top: parent.top
            width: parent.width
            tabs: root.screenState ? root.screenState.controlGroupTabs : 0
            selectedTabId: root.screenState ? root.screenState.controlGroupServerId : undefined
            showAddButton: !root.isOnline
            onTabAdd: userActions.addControlGroup()
            onTabSelected: userActions.selectControlGroup(tabId)
        }

        // Zero-sized anchor of the channel column, level with the rack's first slot.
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
                visible: root.screenState ? !root.screenState.isControlGroupUsed : false

                QbIcon {
                    objectName: "unusedWarning"
                    colorKey: "yellow01"
                    key: APP.ICONKEY_WARNING
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: false
                        onClicked: controlGroupUsedWarning.open()
                    }
                }

                ConfirmDialog {
                    id: controlGroupUsedWarning
                    text: APP.TEXT_CONTROLGROUP_INACTIVEWARNING
                    supportYes: false
                    supportNo: false
                    supportCancel: false
                    supportOk: true
                }
            }

            Column {
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                spacing: theme.rackView.spacingBetweenSlots

                Repeater {
                    model: applicationState.data ? applicationState.data.amplifierRackSlots : 0

                    Rectangle {
                        id: slotRow
                        readonly property var slot: modelData
                        readonly property real tileHeight: theme.amplifierTile.size.height
                        readonly property bool bridged: slot ? slot.bridged === true : false
                        readonly property bool empty: !slot || slot.state == AmplifierRackSlotStateEnum.EMPTY
                        readonly property int stateA: slot ? slot.channelAGroupState : 0
                        readonly property int stateB: slot ? slot.channelBGroupState : 0
                        readonly property real heightA: bridged ? tileHeight - 2 * theme.borderWidth : tileHeight / 2

                        color: "transparent"
                        width: theme.dp(32)
                        height: tileHeight + (slot && slot.index % APP.RACK_SECTION_SIZE == 0 ? theme.rackView.spacingBetweenRacks : 0)

                        QbButton {
                            readonly property string test_channel_a_button_index: slotRow.slot ? slotRow.slot.index : ""
                            x: 0
                            y: 0
                            width: parent.width
                            height: slotRow.heightA
                            selectable: true
                            selected: slotRow.stateA == AmplifierRackSlotChannelGroupStateEnum.SELECTED
                            enabled: !root.isOnline
                            visible: !root.isOnline && !slotRow.empty
                                     && slotRow.stateA != AmplifierRackSlotChannelGroupStateEnum.UNAVAILABLE
                            onClicked: root.toggleChannel(slotRow.stateA, slotRow.slot.channelAId)
                            QbText {
                                anchors.centerIn: parent
                                text: APP.TEXT_CHANNEL_SELECTED
                                visible: parent.selected
                            }
                        }
                        QbButton {
                            readonly property string test_channel_b_button_index: slotRow.slot ? slotRow.slot.index : ""
                            x: 0
                            y: slotRow.tileHeight / 2
                            width: parent.width
                            height: slotRow.tileHeight / 2
                            selectable: true
                            selected: slotRow.stateB == AmplifierRackSlotChannelGroupStateEnum.SELECTED
                            enabled: !root.isOnline
                            visible: !root.isOnline && !slotRow.bridged && !slotRow.empty
                                     && slotRow.stateB != AmplifierRackSlotChannelGroupStateEnum.UNAVAILABLE
                            onClicked: root.toggleChannel(slotRow.stateB, slotRow.slot.channelBId)
                            QbText {
                                anchors.centerIn: parent
                                text: APP.TEXT_CHANNEL_SELECTED
                                visible: parent.selected
                            }
                        }
                        Rectangle {
                            objectName: "channelAMark"
                            x: 0
                            y: 0
                            width: parent.width
                            height: slotRow.heightA
                            visible: root.isOnline && slotRow.stateA == AmplifierRackSlotChannelGroupStateEnum.SELECTED
                            color: theme.gray09
                            border.width: theme.dp(1)
                            border.color: theme.gray04
                            QbText {
                                anchors.centerIn: parent
                                text: APP.TEXT_CHANNEL_SELECTED
                            }
                        }
                        Rectangle {
                            objectName: "channelBMark"
                            x: 0
                            y: slotRow.tileHeight / 2
                            width: parent.width
                            height: slotRow.tileHeight / 2
                            visible: root.isOnline && !slotRow.bridged
                                     && slotRow.stateB == AmplifierRackSlotChannelGroupStateEnum.SELECTED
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
            id: settings
            readonly property int labelColumnWidth: 4
            readonly property int controlColumnDefaultWidth: 8
            showBoundingRect: false
            showBoundingRectOfAllChildren: false
            visible: root.showContent
            anchors.top: parent.top
            anchors.topMargin: theme.dp(56)
            anchors.left: channelSelection.right
            anchors.leftMargin: theme.dp(64)
            anchors.right: parent.right
            anchors.bottom: parent.bottom

            QbCellLabel {
                grid { row: 0; column: 0; width: settings.labelColumnWidth }
                text: APP.TEXT_CONTROLGROUP_LABEL
            }
            QbCellTextField {
                readonly property string test_key: "label_edit"
                grid { row: 0; column: settings.labelColumnWidth; width: 6 }
                value: root.screenState ? root.screenState.label : ""
                visible: !root.isOnline
                onUserChangedValue: userActions.changeControlGroupName(text)
            }
            QbCellText {
                readonly property string test_key: "label"
                grid { row: 0; column: settings.labelColumnWidth; width: settings.controlColumnDefaultWidth }
                text: root.screenState ? root.screenState.label : ""
                visible: root.isOnline
            }

            QbCellLabel {
                grid { row: 2; column: 0; width: settings.labelColumnWidth }
                text: APP.TEXT_CONTROLGROUP_FEATURE
            }
            QbCell {
                grid { row: 2; column: settings.labelColumnWidth; width: 6 }
                Row {
                    x: parent.cellStyle.defaultMargin
                    y: parent.cellStyle.defaultMargin
                    QbButton {
                        readonly property string test_key: "feature_geq_edit"
                        selectable: true
                        width: theme.dp(64)
                        label: APP.KEY_CONTROLGROUP_FEATURE_GEQ
                        selected: root.screenState ? root.screenState.geqSelectable && root.screenState.geqSelected : false
                        enabled: root.screenState ? root.screenState.geqSelectable : false
                        onClicked: userActions.changeControlGroupGeqFeature(!root.screenState.geqSelected)
                    }
                    QbButton {
                        readonly property string test_key: "feature_peq_edit"
                        selectable: true
                        width: theme.dp(64)
                        label: APP.KEY_CONTROLGROUP_FEATURE_PEQ
                        selected: root.screenState ? root.screenState.peqSelectable && root.screenState.peqSelected : false
                        enabled: root.screenState ? root.screenState.peqSelectable : false
                        onClicked: userActions.changeControlGroupPeqFeature(!root.screenState.peqSelected)
                    }
                    QbButton {
                        readonly property string test_key: "feature_delay_edit"
                        selectable: true
                        width: theme.dp(64)
                        label: APP.KEY_CONTROLGROUP_FEATURE_DELAY
                        selected: root.screenState ? root.screenState.delaySelectable && root.screenState.delaySelected : false
                        enabled: root.screenState ? root.screenState.delaySelectable : false
                        onClicked: userActions.changeControlGroupDelayFeature(!root.screenState.delaySelected)
                    }
                }
            }

            QbCellLabel {
                grid { row: 4; column: 0; width: settings.labelColumnWidth }
                text: APP.TEXT_CONTROLGROUP_COLOR
            }
            QbCell {
                readonly property string test_key: "color_edit"
                grid { row: 4; column: settings.labelColumnWidth; width: 6 }
                Row {
                    x: parent.cellStyle.defaultMargin + 2
                    y: parent.cellStyle.defaultMargin + 2
                    spacing: theme.spacing
                    Repeater {
                        // A group without a colour of its own reports the dark grey.
                        model: [String(theme.gray09), APP.KEY_CONTROLGROUP_COLOR_1, APP.KEY_CONTROLGROUP_COLOR_2,
                                APP.KEY_CONTROLGROUP_COLOR_3, APP.KEY_CONTROLGROUP_COLOR_4, APP.KEY_CONTROLGROUP_COLOR_5]
                        Rectangle {
                            objectName: "swatch"
                            width: theme.dp(20)
                            height: theme.dp(20)
                            color: modelData
                            border.width: theme.dp(2)
                            border.color: root.screenState && root.screenState.colorKey == modelData ? theme.accentColor1
                                                                                                      : theme.gray09
                            MouseArea {
                                anchors.fill: parent
                                hoverEnabled: false
                                onClicked: userActions.changeControlGroupColor(modelData)
                            }
                        }
                    }
                }
            }

            QbCellLabel {
                grid { row: 6; column: 0; width: settings.labelColumnWidth }
                text: APP.TEXT_CONTROLGROUP_TABPOSITION
            }
            QbCellButton {
                readonly property string test_key: "position_moveLeft"
                grid { row: 6; column: settings.labelColumnWidth; width: 3; height: 2 }
                text: APP.TEXT_CONTROLGROUP_TABPOSITION_MOVELEFT_BUTTON
                enabled: root.screenState ? root.screenState.index > root.screenState.minTabIndex : false
                onClicked: userActions.setControlGroupIndex(-1)
            }
            QbCellButton {
                readonly property string test_key: "position_moveRight"
                grid { row: 6; column: settings.labelColumnWidth + 3; width: 3; height: 2 }
                text: APP.TEXT_CONTROLGROUP_TABPOSITION_MOVERIGHT_BUTTON
                enabled: root.screenState ? root.screenState.index < root.screenState.maxTabIndex : false
                onClicked: userActions.setControlGroupIndex(1)
            }
        }

        QbCellContainer {
            id: bottomColumn
            visible: root.showContent
            showBoundingRect: false
            showBoundingRectOfAllChildren: false
            anchors.left: channelSelection.right
            anchors.leftMargin: theme.dp(64)
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: theme.marginL

            QbCellButton {
                readonly property string test_key: "deleteGroup"
                grid { row: 0; column: 4; width: 4; height: 2 }
                text: APP.TEXT_CONTROLGROUP_DELETEGROUP_BUTTON
                styleHover: QbButtonDefaultStyles.redHoverStyle
                visible: !root.isOnline
                onClicked: deleteControlGroupConfirm.open()

                ConfirmDialog {
                    id: deleteControlGroupConfirm
                    text: APP.TEXT_CONTROLGROUP_DELETEGROUP_BUTTON_CONFIRM.arg(root.screenState ? root.screenState.label : "")
                    supportCancel: false
                    onYes: userActions.deleteControlGroup()
                }
            }
        }
    }
}
