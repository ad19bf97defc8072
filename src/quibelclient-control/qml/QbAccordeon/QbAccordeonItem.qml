import QtQuick 2.9
import QuibelClient.Control 1.0

// A draggable row: pressing and moving drags an invisible 1 x 1 item with the
// pointer, from which drop areas read the two keys.
Item {
    id: root

    property alias label: label.text
    property var dragAndDropKey
    property var dragAndDropType
    // The style type is this folder's own document.
    property QbAccordeonItemStyle style: QbAccordeonItemStyle {}

    implicitWidth: label.implicitWidth
    height: style.defaultHeight

    Rectangle {
        id: background
        anchors.fill: parent
        color: root.style.backgroundColor

        Text {
            id: label
            anchors.fill: parent
            anchors.leftMargin: root.style.labelMarginLeft
            anchors.rightMargin: root.style.labelMarginRight
            verticalAlignment: Text.AlignVCenter
            color: root.style.foregroundColor
            font.pixelSize: root.style.labelFontSize
            font.family: root.style.labelFontFamily
        }

        QbIcon {
            id: icon
            key: "drag_handle"
            sizeClass: "XS"
            width: theme.dp(4)
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: theme.dp(4)
            anchors.rightMargin: theme.dp(8)
        }

        MouseArea {
            id: mouseArea
            anchors.fill: parent
            hoverEnabled: theme.hoverEnabled
            drag.target: dragItem
            onReleased: dragItem.Drag.drop()

            Item {
                id: dragItem
                width: 1
                height: 1
                x: mouseArea.mouseX
                y: mouseArea.mouseY
                property alias dragAndDropKey: root.dragAndDropKey
                property alias dragAndDropType: root.dragAndDropType
                Drag.active: mouseArea.drag.active
                Drag.hotSpot.x: 1
                Drag.hotSpot.y: 1
            }
        }
    }

    states: State {
        name: "HOVER"
        // Also while dragging, when the pointer may have left the row.
        when: (theme.hoverEnabled && mouseArea.containsMouse) || mouseArea.drag.active
        PropertyChanges {
            target: background
            color: root.style.backgroundColorHover
        }
    }
}
