import QtQuick 2.6
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.Control 1.0
import Pelko.Enums 1.0

// Building the rack: slots on the left, amplifier types and found devices on the right.
// Every gesture is a userActions call; editing is offered only while offline.
Item {
    id: root

    readonly property string test_key: "rackScreen"
    readonly property string test_screen: "rack"
    readonly property bool isOnline: applicationState.data ? applicationState.data.online === true : false

    // Drop rules of a rack slot, in this order: a found device carries a type id too, so it is
    // tested first. The target slot's state is the server's business.
    function dropOnSlot(source, slotIndex) {
        if (root.isOnline || !source)
            return;
        if (source.discoveredDeviceId) {
            userActions.identifyDiscoveredDevice(source.discoveredDeviceId, false);
            userActions.dropDiscoveredDeviceIntoRackSlot(source.discoveredDeviceId, slotIndex);
        } else if (source.amplifierTypeId) {
            userActions.dropAmplifierTypeIntoRackSlot(source.amplifierTypeId, slotIndex);
        } else if (source.amplifierId) {
            userActions.dropAmplifierIntoRackSlot(source.amplifierId, slotIndex);
        }
    }

    QbEntityProxy {
        id: applicationState
        entityAlias: APP.ALIAS_APPLICATIONSTATE
    }

    QbEntityProxy {
        id: rackScreenState
        entityAlias: APP.ALIAS_RACKSCREENSTATE
    }

    // One amplifier type in a series column; a type whose model does not begin with the
    // column's series takes no room.
    Component {
        id: templateTile
        AmplifierItem {
            enabled: !root.isOnline
            dragAndDropEnabled: !root.isOnline
            showDragHandle: !root.isOnline
            dragParent: root
            showState: false
            amplifierTypeId: modelData ? String(modelData.id) : ""
            visible: deviceModel !== "" && parent !== null && deviceModel.indexOf(parent.series) === 0
        }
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

            Item {
                id: slotItem
                // A row whose slot entity is gone reads as an empty slot.
                readonly property var slot: modelData
                readonly property int slotIndex: slot ? slot.index : 0
                readonly property int slotState: slot ? slot.state : AmplifierRackSlotStateEnum.EMPTY
                readonly property var amplifierId: slot ? slot.amplifierId : undefined
                readonly property bool identificationActive: slot ? slot.identificationActive : false
                readonly property bool isEmptySlot: slotState === AmplifierRackSlotStateEnum.EMPTY
                readonly property bool isTemplateSlot: slotState === AmplifierRackSlotStateEnum.TEMPLATE
                readonly property bool isDeviceSlot: slotState === AmplifierRackSlotStateEnum.DEVICE
                readonly property bool isLost: slot ? slot.lost === true : false
                readonly property bool isDragOverEmptySlot:
                    (isEmptySlot && dropAreaForRackSlot.containsDrag)
                    || (mouseAreaForRearrange.drag.active && mouseAreaForRearrange.containsMouse)
                readonly property string test_key: "amplifier_" + slotIndex
                readonly property int test_slotIndex: slotIndex
                readonly property int test_isEmptySlot: isEmptySlot ? 1 : 0
                readonly property int test_isTemplateInSlot: isTemplateSlot ? 1 : 0
                readonly property int test_isDeviceInSlot: isDeviceSlot ? 1 : 0

                width: theme.amplifierTile.size.width
                height: theme.amplifierTile.size.height
                        + (slotIndex % APP.RACK_SECTION_SIZE === 0 ? theme.rackView.spacingBetweenRacks : 0)

                Rectangle {
                    objectName: "emptySlotFrame"
                    width: theme.amplifierTile.size.width
                    height: theme.amplifierTile.size.height
                    visible: !root.isOnline
                    color: slotItem.isDragOverEmptySlot ? theme.hoverColor : theme.amplifierTile.emptySlot.backgroundColor
                    border.width: theme.borderWidth
                    border.color: theme.amplifierTile.emptySlot.borderColor
                    QbText {
                        anchors.centerIn: parent
                        text: APP.TEXT_RACK_EMPTYSLOT
                        color: theme.amplifierTile.emptySlot.foregroundColor
                    }
                }

                MouseArea {
                    id: mouseAreaForRearrange
                    anchors.fill: parent
                    enabled: !root.isOnline
                    hoverEnabled: theme.hoverEnabled
                    drag.target: slotItem.isEmptySlot ? null : amplifierVisual
                    onPressed: {
                        amplifierVisual.Drag.hotSpot.x = mouse.x;
                        amplifierVisual.Drag.hotSpot.y = mouse.y;
                    }
                    onReleased: amplifierVisual.Drag.drop()
                }

                Rectangle {
                    id: amplifierVisual
                    objectName: "amplifierVisual"
                    readonly property var amplifierId: slotItem.amplifierId

                    visible: !slotItem.isEmptySlot
                    width: theme.amplifierTile.size.width
                    height: theme.amplifierTile.size.height
                    anchors.top: parent.top
                    anchors.horizontalCenter: parent.horizontalCenter
                    border.width: slotItem.isLost ? theme.amplifierTile.lostSlot.borderWidth : theme.borderWidth
                    border.color: slotItem.isLost ? theme.amplifierTile.lostSlot.borderColor
                                                  : theme.amplifierTile.filledSlot.borderColor
                    color: mouseAreaForRearrange.containsMouse || mouseAreaForRearrange.drag.active
                           || dropAreaForRackSlot.containsDrag
                           ? theme.hoverColor
                           : (slotItem.isLost ? theme.amplifierTile.lostSlot.backgroundColor
                                              : root.isOnline ? theme.amplifierTile.readonlySlot.backgroundColor
                                                              : theme.amplifierTile.filledSlot.backgroundColor)

                    Drag.active: !root.isOnline && mouseAreaForRearrange.drag.active
                    Drag.proposedAction: Qt.MoveAction
                    Drag.source: amplifierVisual

                    QbEntityProxy {
                        id: rackItemAmpliferTypeProxy
                        entityId: slotItem.slot ? String(slotItem.slot.typeId) : ""
                    }

                    Rectangle {
                        anchors.fill: parent
                        visible: slotItem.identificationActive
                        color: theme.accentColor1
                        SequentialAnimation on color {
                            running: slotItem.identificationActive
                            loops: Animation.Infinite
                            alwaysRunToEnd: true
                            ColorAnimation { from: theme.accentColor1; to: theme.accentColor2; duration: 500 }
                            ColorAnimation { from: theme.accentColor2; to: theme.accentColor1; duration: 250 }
                        }
                    }

                    QbIcon {
                        id: dragHandle
                        readonly property string test_key: "dragHandle"
                        key: APP.ICONKEY_RACK_DRAG
                        width: theme.dp(8)
                        visible: !root.isOnline
                        anchors.left: parent.left
                        anchors.leftMargin: theme.margin
                        anchors.verticalCenter: parent.verticalCenter
                    }

                    // Name over model, each as high as its font's line, the pair centred on the tile.
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: theme.marginXL
                        anchors.right: amplifierImageContainer.left
                        QbText {
                            id: deviceNameLabel
                            readonly property string test_key: "name"
                            width: parent.width
                            text: slotItem.slot ? slotItem.slot.deviceName : ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                        }
                        QbText {
                            readonly property string test_key: "model"
                            width: deviceNameLabel.width
                            text: rackItemAmpliferTypeProxy.data ? rackItemAmpliferTypeProxy.data.model : ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: theme.dp(10)
                        }
                    }

                    LostMark {
                        visible: slotItem.isLost
                        y: theme.dp(20)
                        anchors.right: amplifierImageContainer.left
                        anchors.rightMargin: theme.margin
                    }

                    Item {
                        id: amplifierImageContainer
                        width: theme.dp(32)
                        height: parent.height - 2 * theme.margin
                        anchors.right: parent.right
                        anchors.rightMargin: theme.dp(64)
                        anchors.verticalCenter: parent.verticalCenter
                        AmplifierStateIcon {
                            readonly property string test_key: "state"
                            isTemplate: slotItem.isTemplateSlot
                            isDiscovered: slotItem.slot ? slotItem.slot.discovered : false
                            isOnline: slotItem.slot ? slotItem.slot.online : false
                        }
                    }

                    QbIcon {
                        objectName: "findIcon"
                        key: APP.ICONKEY_RACK_FIND
                        visible: slotItem.isDeviceSlot
                        anchors.right: parent.right
                        anchors.rightMargin: theme.dp(32)
                        anchors.verticalCenter: parent.verticalCenter
                        MouseArea {
                            anchors.fill: parent
                            hoverEnabled: false
                            onClicked: userActions.identifyAmplifierInRack(slotItem.amplifierId,
                                                                           !slotItem.identificationActive)
                        }
                    }

                    QbIcon {
                        readonly property string test_key: "delete"
                        key: APP.ICONKEY_RACK_DELETE
                        visible: !root.isOnline
                        anchors.right: parent.right
                        anchors.rightMargin: theme.margin
                        anchors.verticalCenter: parent.verticalCenter
                        MouseArea {
                            anchors.fill: parent
                            hoverEnabled: false
                            onClicked: userActions.deleteAmplifierFromRackSlot(slotItem.amplifierId)
                        }
                    }

                    states: State {
                        when: mouseAreaForRearrange.drag.active
                        ParentChange { target: amplifierVisual; parent: root }
                        AnchorChanges {
                            target: amplifierVisual
                            anchors.top: undefined
                            anchors.horizontalCenter: undefined
                        }
                    }
                }

                DropArea {
                    id: dropAreaForRackSlot
                    anchors.fill: parent
                    visible: !mouseAreaForRearrange.drag.active
                    onDropped: root.dropOnSlot(drop.source, slotItem.slotIndex)
                }
            }
        }
    }

    Column {
        anchors.top: parent.top
        anchors.left: leftPane.right
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: theme.margin
        anchors.leftMargin: theme.marginL
        spacing: theme.spacing

        SectionHeader {
            iconKey: APP.ICONKEY_RACK_TEMPLATES_SECTION
            title: APP.TEXT_RACK_TEMPLATES_SECTION_TITLE
        }

        Row {
            width: parent.width
            spacing: theme.spacing
            Column {
                readonly property string test_key: "template_amplifiers_tb"
                readonly property string series: APP.KEY_RACK_TEMPLATES_SECTION_FILTER_TB
                spacing: theme.spacing
                Repeater {
                    model: applicationState.data ? applicationState.data.amplifierTypes : 0
                    delegate: templateTile
                }
            }
            Item { width: theme.dp(16); height: theme.dp(8) }
            Column {
                readonly property string test_key: "template_amplifiers_ta"
                readonly property string series: APP.KEY_RACK_TEMPLATES_SECTION_FILTER_TA
                spacing: theme.spacing
                Repeater {
                    model: applicationState.data ? applicationState.data.amplifierTypes : 0
                    delegate: templateTile
                }
            }
        }

        Item { width: parent.width; height: theme.dp(32) }

        SectionHeader {
            iconKey: APP.ICONKEY_RACK_DISCOVEREDDEVICES_SECTION
            title: APP.TEXT_RACK_DISCOVEREDDEVICES_SECTION_TITLE
        }

        Flow {
            readonly property string test_key: "discovered_amplifiers"
            width: parent.width
            spacing: theme.spacing
            Repeater {
                model: rackScreenState.data ? rackScreenState.data.rackScreenDeviceDiscoveryEntrys : 0
                AmplifierItem {
                    readonly property var discoveredDeviceId: modelData ? modelData.id : undefined
                    // A port closed to the user: its tile only says so (its name) and is not placed.
                    readonly property bool placeable: modelData ? modelData.serialNumber !== "" : false
                    enabled: !root.isOnline
                    dragAndDropEnabled: !root.isOnline && placeable
                    showDragHandle: !root.isOnline && placeable
                    dragParent: root
                    deviceName: modelData ? modelData.deviceName : ""
                    amplifierTypeId: modelData ? String(modelData.typeId) : ""
                    showState: false
                    visible: modelData ? modelData.visible : false
                    showIdentify: placeable
                    flash: modelData ? modelData.identificationActive : false
                    onIdentify: {
                        if (modelData)
                            userActions.identifyDiscoveredDevice(modelData.id, !modelData.identificationActive);
                    }
                }
            }
        }
    }

    component SectionHeader: Item {
        property string iconKey: ""
        property string title: ""
        width: parent.width
        height: theme.dp(32)
        QbIcon {
            key: parent.iconKey
            sizeClass: APP.QBICON_SIZECLASS_SMALL
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
        }
        QbText {
            text: parent.title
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
}
