import QtQuick 2.6
import QtQuick.Layouts 1.1
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.Control 1.0

// The tile of one amplifier. It knows no racks: the host feeds it flags and texts, hears
// selectionChanged and identify, and handles the drop of a dragged face in its drop areas
// (the drag source is this item, so a drop area reads the host's values from it).
Item {
    id: root

    readonly property string textForChannelA: APP.AMPLIFIER_CHANNELA_DEFAULTNAME
    readonly property string textForChannelB: APP.AMPLIFIER_CHANNELB_DEFAULTNAME
    // The tile's own switch for press, click and drag; children keep receiving input, so the
    // identify button works regardless.
    property bool enabled: true
    property bool spaceBeforeElement: false
    property bool hideContent: false
    property bool showChannels: false
    property bool isBridged: false
    property bool channelAErrorIndication: false
    property bool channelBErrorIndication: false
    property string channelAAcronym: ""
    property string channelBAcronym: ""
    property bool showState: true
    property bool isTemplate: false
    property bool isDiscovered: false
    property bool isOnline: false
    property bool isLost: false
    property bool showDragHandle: false
    property Item dragParent: null
    property bool dragAndDropEnabled: false
    property bool selectionEnabled: false
    property bool selected: false
    property bool flash: false
    property alias deviceName: deviceNameLabel.text
    property alias deviceModel: deviceModelLabel.text
    property alias amplifierTypeId: ampliferTypeProxy.entityId
    property alias showIdentify: identifyIcon.visible

    signal selectionChanged(bool selected)
    signal identify()

    width: theme.amplifierTile.size.width
    height: theme.amplifierTile.size.height + (spaceBeforeElement ? theme.rackView.spacingBetweenRacks : 0)

    function plainId(id) {
        return String(id).replace(/[{}]/g, "").toLowerCase();
    }

    QbEntityProxy {
        id: ampliferTypeProxy
        entityId: ""
    }

    Rectangle {
        id: visualContent
        objectName: "visualContent"

        readonly property string amplifierModel: ampliferTypeProxy.data
            && root.plainId(ampliferTypeProxy.data.id) === root.plainId(ampliferTypeProxy.entityId)
            ? ampliferTypeProxy.data.model : ""
        readonly property bool isSelectable: root.dragAndDropEnabled || root.selectionEnabled
        readonly property bool isHoverOrDrag:
            (root.dragAndDropEnabled && (mouseAreaForDragAndDrop.drag.active || mouseAreaForDragAndDrop.containsMouse))
            || (root.selectionEnabled && (mouseAreaForSelection.containsMouse || root.selected))
        readonly property QtObject currentColorSet: isSelectable ? theme.amplifierTile.selectableSlot
                                                                 : theme.amplifierTile.readonlySlot

        width: theme.amplifierTile.size.width
        height: theme.amplifierTile.size.height
        clip: true
        visible: !root.hideContent
        color: visible && isHoverOrDrag ? theme.hoverColor
                                        : root.isLost ? theme.amplifierTile.lostSlot.backgroundColor
                                                      : currentColorSet.backgroundColor
        border.color: root.isLost ? theme.amplifierTile.lostSlot.borderColor : currentColorSet.borderColor
        border.width: root.isLost ? theme.amplifierTile.lostSlot.borderWidth : theme.borderWidth

        Drag.active: root.enabled && mouseAreaForDragAndDrop.drag.active
        Drag.source: root

        Rectangle {
            id: flashOverlay
            objectName: "flashOverlay"
            anchors.fill: parent
            visible: root.flash
            color: theme.accentColor1
            SequentialAnimation on color {
                running: root.flash
                loops: Animation.Infinite
                alwaysRunToEnd: true
                ColorAnimation { from: theme.accentColor1; to: theme.accentColor2; duration: 500 }
                ColorAnimation { from: theme.accentColor2; to: theme.accentColor1; duration: 250 }
            }
        }

        QbIcon {
            key: APP.ICONKEY_RACK_DRAG
            width: theme.dp(8)
            visible: root.showDragHandle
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
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            QbText {
                id: deviceModelLabel
                readonly property string test_key: "model"
                width: deviceNameLabel.width
                font.pixelSize: theme.dp(10)
                text: visualContent.amplifierModel
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
        }

        LostMark {
            visible: root.isLost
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
                isTemplate: root.isTemplate
                isDiscovered: root.isDiscovered
                isOnline: root.isOnline
                visible: root.showState
            }
        }

        Rectangle {
            id: selectedIndicator
            objectName: "selectedIndicator"
            width: theme.dp(8)
            color: theme.amplifierTile.selectedSlot.indicatorColor
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: parent.border.width
            visible: root.selectionEnabled && root.selected
        }

        Rectangle {
            id: channelAIndicator
            objectName: "channelAIndicator"
            width: theme.amplifierTile.channelIndicatorWidth
            height: root.isBridged ? parent.height - 2 * theme.borderWidth : parent.height / 2
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: theme.borderWidth
            visible: root.showChannels
            color: root.channelAErrorIndication ? theme.amplifierTile.channelIndicatorErrorFlagColor
                                                : theme.amplifierTile.channelIndicatorBackgroundColor
            QbText {
                readonly property string test_key: "channelAAcronym"
                anchors.centerIn: parent
                text: root.channelAAcronym !== "" ? root.channelAAcronym : root.textForChannelA
                color: visualContent.currentColorSet.foregroundColor
                font.pixelSize: theme.dp(10)
            }
        }

        Rectangle {
            id: channelBIndicator
            objectName: "channelBIndicator"
            width: theme.amplifierTile.channelIndicatorWidth
            height: parent.height / 2
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            anchors.margins: theme.borderWidth
            visible: root.showChannels && !root.isBridged
            color: root.channelBErrorIndication ? theme.amplifierTile.channelIndicatorErrorFlagColor
                                                : theme.amplifierTile.channelIndicatorBackgroundColor
            QbText {
                readonly property string test_key: "channelBAcronym"
                anchors.centerIn: parent
                text: root.channelBAcronym !== "" ? root.channelBAcronym : root.textForChannelB
                color: visualContent.currentColorSet.foregroundColor
                font.pixelSize: theme.dp(10)
            }
        }

        MouseArea {
            id: mouseAreaForDragAndDrop
            objectName: "mouseAreaForDragAndDrop"
            anchors.fill: parent
            visible: root.dragAndDropEnabled
            hoverEnabled: root.enabled && root.dragAndDropEnabled && theme.hoverEnabled
            drag.target: root.enabled && root.dragAndDropEnabled ? visualContent : null
            onPressed: {
                if (!root.enabled)
                    return;
                visualContent.Drag.hotSpot.x = mouse.x;
                visualContent.Drag.hotSpot.y = mouse.y;
            }
            onReleased: {
                if (!root.enabled || !root.dragAndDropEnabled)
                    return;
                visualContent.Drag.drop();
                visualContent.x = 0;
                visualContent.y = 0;
            }
        }

        MouseArea {
            id: mouseAreaForSelection
            anchors.fill: parent
            visible: root.selectionEnabled
            hoverEnabled: root.enabled && theme.hoverEnabled
            onClicked: {
                if (root.enabled && root.selectionEnabled)
                    root.selectionChanged(!root.selected);
            }
        }

        QbIcon {
            id: identifyIcon
            objectName: "identifyIcon"
            key: APP.ICONKEY_RACK_FIND
            visible: false
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            anchors.rightMargin: theme.dp(32)
            MouseArea {
                anchors.fill: parent
                hoverEnabled: false
                onClicked: root.identify()
            }
        }
    }

    states: [
        State {
            when: root.enabled && root.dragAndDropEnabled && mouseAreaForDragAndDrop.drag.active
            // Above the host's other content while it moves.
            ParentChange { target: visualContent; parent: root.dragParent ? root.dragParent : root }
        },
        State {
            when: root.dragAndDropEnabled && !mouseAreaForDragAndDrop.drag.active
            ParentChange { target: visualContent; parent: root; x: 0; y: 0 }
        }
    ]

    // A drag in progress ends without a drop when the host's model removes the tile.
    Component.onDestruction: visualContent.Drag.active = false
}
