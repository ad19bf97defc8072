import QtQuick 2.6
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.Control 1.0
import Pelko.Enums 1.0

// Every amplifier of the rack at a glance: one table row per slot, level with the slot's
// tile, with the protect lamp, the preset and one line per channel. Display only; the table
// scrolls sideways.
Item {
    id: root

    readonly property string test_key: "supervisionScreen"
    readonly property string test_screen: "supervision"
    readonly property bool isOnline: applicationState.data ? applicationState.data.online === true : false

    QbEntityProxy {
        id: applicationState
        entityAlias: APP.ALIAS_APPLICATIONSTATE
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
                showChannels: true
                hideContent: !modelData || modelData.state === AmplifierRackSlotStateEnum.EMPTY
                spaceBeforeElement: modelData ? modelData.index % APP.RACK_SECTION_SIZE === 0 : false
                deviceName: modelData ? modelData.deviceName : ""
                amplifierTypeId: modelData ? String(modelData.typeId) : ""
                isBridged: modelData ? modelData.bridged : false
                channelAErrorIndication: modelData ? modelData.channelAErrorFlag : false
                channelBErrorIndication: modelData ? modelData.channelBErrorFlag : false
                isTemplate: modelData ? modelData.state === AmplifierRackSlotStateEnum.TEMPLATE : false
                isDiscovered: modelData ? modelData.discovered : false
                isOnline: modelData ? modelData.online : false
                isLost: modelData ? modelData.lost === true : false
                channelAAcronym: modelData ? modelData.channelAAcronym : ""
                channelBAcronym: modelData ? modelData.channelBAcronym : ""
            }
        }
    }

    // Below the rack's tiles, in the pane's free bottom band: nothing of the table moves.
    QbButton {
        id: journalButton
        readonly property string test_key: "journalOpen"
        anchors.left: leftPane.left
        anchors.right: leftPane.right
        anchors.bottom: leftPane.bottom
        anchors.margins: theme.margin
        height: theme.dp(32)
        selectable: true
        selected: journal.opened
        label: APP.TEXT_SUPERVISION_JOURNAL
        onClicked: journal.opened ? journal.close() : journal.open()
    }

    FaultJournalPanel {
        id: journal
        x: leftPane.width
        y: 0
        width: root.width - leftPane.width
        height: root.height
    }

    ScrollView {
        id: sv
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: leftPane.right
        anchors.right: parent.right
        horizontalScrollBarPolicy: Qt.ScrollBarAlwaysOn
        verticalScrollBarPolicy: Qt.ScrollBarAlwaysOff

        style: ScrollViewStyle {
            transientScrollBars: false
            minimumHandleLength: theme.dp(30)
            scrollBarBackground: Rectangle {
                color: theme.gray07
                height: theme.dp(16)
            }
            incrementControl: Item {}
            decrementControl: Item {}
            corner: Item { visible: false }
            handle: Item {
                implicitWidth: theme.dp(16)
                implicitHeight: theme.dp(16)
                Rectangle {
                    objectName: "scrollHandle"
                    anchors.fill: parent
                    color: styleData.hovered || styleData.pressed ? theme.accentColor2 : theme.gray05
                    border.width: theme.dp(1)
                    border.color: theme.gray09
                }
            }
        }

        Item {
            id: table
            readonly property string test_key: "supervisiontable"
            x: theme.dp(8)
            y: theme.rackView.spacingBeforeFirstRack
            height: sv.flickableItem.height
            width: Math.max(sv.width, supervisionDetails.width)

            // A column of titles turned to stand on the line above the first row, each as
            // high as its table column is wide.
            Item {
                y: -theme.margin
                transform: Rotation { origin.x: 0; origin.y: 0; angle: -90 }

                Column {
                    spacing: theme.spacing
                    Repeater {
                        model: [
                            { text: APP.TEXT_SUPERVISION_PROTECT, size: theme.amplifierTile.size.height },
                            { text: APP.TEXT_SUPERVISION_PRESET, size: theme.dp(40) },
                            { text: APP.TEXT_SUPERVISION_ROUTING, size: theme.dp(32) },
                            { text: APP.TEXT_SUPERVISION_INPUT, size: theme.dp(56) },
                            { text: APP.TEXT_SUPERVISION_CLIP, size: theme.dp(16) },
                            { text: APP.TEXT_SUPERVISION_PEQ, size: theme.dp(16) },
                            { text: APP.TEXT_SUPERVISION_GEQ, size: theme.dp(16) },
                            { text: APP.TEXT_SUPERVISION_DELAY, size: theme.dp(16) },
                            { text: APP.TEXT_SUPERVISION_LEVEL, size: theme.dp(40) },
                            { text: APP.TEXT_SUPERVISION_MUTE, size: theme.dp(16) },
                            { text: APP.TEXT_SUPERVISION_OUTPUT, size: theme.dp(56) },
                            { text: APP.TEXT_SUPERVISION_LIMIT, size: theme.dp(16) },
                            { text: APP.TEXT_SUPERVISION_OPEN, size: theme.dp(16) },
                            { text: APP.TEXT_SUPERVISION_SHORT, size: theme.dp(16) },
                            { text: APP.TEXT_SUPERVISION_IMPVALID, size: theme.dp(16) },
                            { text: APP.TEXT_SUPERVISION_IMP, size: theme.dp(48) },
                            { text: APP.TEXT_SUPERVISION_SPEAKERSETTING, size: theme.dp(40) }
                        ]
                        QbText {
                            objectName: "columnTitle"
                            text: modelData.text
                            textFormat: Text.PlainText
                            color: theme.gray02
                            height: modelData.size
                        }
                    }
                }
            }

            Column {
                id: supervisionDetails
                height: sv.flickableItem.height
                spacing: theme.rackView.spacingBetweenSlots

                // Counted, not over the slots themselves: a slot's own "index" member would
                // hide the row's position in the list.
                Repeater {
                    model: applicationState.data ? applicationState.data.amplifierRackSlots.length : 0

                    Rectangle {
                        id: amplifierRow
                        readonly property string test_key: "supervisionAmplifier_" + index
                        readonly property var slot: applicationState.data ? applicationState.data.amplifierRackSlots[index] : null
                        readonly property bool isEmptySlot: !slot || slot.state === AmplifierRackSlotStateEnum.EMPTY
                        readonly property bool isStandby: slot ? slot.standby === true : false
                        readonly property bool isLost: slot ? slot.lost === true : false
                        readonly property real tileHeight: theme.amplifierTile.size.height

                        color: "transparent"
                        width: childrenRect.width + theme.dp(16)
                        height: tileHeight
                                + (slot && slot.index % APP.RACK_SECTION_SIZE === 0 ? theme.rackView.spacingBetweenRacks : 0)

                        QbEntityProxy {
                            id: supervisionState
                            entityId: amplifierRow.slot ? String(amplifierRow.slot.supervisionDetailsId) : ""
                        }

                        Row {
                            visible: !amplifierRow.isEmptySlot
                            height: amplifierRow.tileHeight
                            spacing: theme.spacing

                            SupervisionLed {
                                readonly property string test_key: "protect"
                                width: amplifierRow.tileHeight
                                active: supervisionState.data ? supervisionState.data.protectFlag === true
                                                                && root.isOnline && !amplifierRow.isStandby
                                                                && !amplifierRow.isLost
                                                              : false
                            }
                            SupervisionLed {
                                width: theme.dp(40)
                                QbLabel {
                                    readonly property string test_key: "preset"
                                    anchors.fill: parent
                                    horizontalAlignment: Text.AlignHCenter
                                    leftPadding: 0
                                    text: supervisionState.data ? supervisionState.data.preset : ""
                                }
                            }
                            Item {
                                width: channelAInfo.implicitWidth
                                height: amplifierRow.tileHeight

                                SupervisionChannelInfo {
                                    id: channelAInfo
                                    readonly property string test_key: "channelA"
                                    supervisionChannelStateId: amplifierRow.slot
                                                               ? String(amplifierRow.slot.supervisionChannelADetailsId) : ""
                                    visible: !amplifierRow.isEmptySlot
                                    y: 0
                                    height: channelBInfo.visible ? amplifierRow.tileHeight / 2 - theme.dp(2)
                                                                 : amplifierRow.tileHeight
                                    isOnline: root.isOnline
                                    isStandby: amplifierRow.isStandby
                                    isLost: amplifierRow.isLost
                                }
                                SupervisionChannelInfo {
                                    id: channelBInfo
                                    readonly property string test_key: "channelB"
                                    supervisionChannelStateId: amplifierRow.slot
                                                               ? String(amplifierRow.slot.supervisionChannelBDetailsId) : ""
                                    visible: !amplifierRow.isEmptySlot && !(amplifierRow.slot && amplifierRow.slot.bridged)
                                    y: amplifierRow.tileHeight / 2 + theme.dp(2)
                                    height: visible ? amplifierRow.tileHeight / 2 - theme.dp(2) : amplifierRow.tileHeight
                                    isOnline: root.isOnline
                                    isStandby: amplifierRow.isStandby
                                    isLost: amplifierRow.isLost
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
