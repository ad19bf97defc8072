import QtQuick 2.9
import QuibelClient.Control 1.0

// Title strip of a workspace item: normal, selected and locked looks, and a move
// indicator that only shows; moving is up to the user.
Rectangle {
    id: root

    property bool isMoveIndicatorVisible: false
    property bool isLocked: false
    property bool isSelected: false
    property QbWorkspaceItemHeaderRowStyle styleDefault: QbWorkspaceItemHeaderRowDefaultStyles.defaultStyle
    property QbWorkspaceItemHeaderRowStyle styleLocked: QbWorkspaceItemHeaderRowDefaultStyles.lockedStyle
    property QbWorkspaceItemHeaderRowStyle styleSelected: QbWorkspaceItemHeaderRowDefaultStyles.selectedStyle
    // Locked wins over selected.
    property QbWorkspaceItemHeaderRowStyle style: isLocked ? styleLocked : isSelected ? styleSelected : styleDefault
    property alias label: label.text

    color: style.backgroundColor
    height: style.defaultHeight

    Rectangle {
        id: content
        anchors.fill: parent
        color: root.style.backgroundColor

        QbIcon {
            id: icon
            key: "drag_handle"
            sizeClass: "XS"
            width: theme.dp(4)
            anchors.right: parent.right
            anchors.rightMargin: theme.dp(8)
            anchors.verticalCenter: parent.verticalCenter
            visible: !root.isLocked && root.isMoveIndicatorVisible
        }

        Text {
            id: label
            anchors.fill: parent
            anchors.leftMargin: root.style.labelMarginLeft
            anchors.rightMargin: root.style.labelMarginLeft
            color: root.style.foregroundColor
            font.pixelSize: root.style.labelFontSize
            font.family: root.style.labelFontFamily
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
        }

        Rectangle {
            id: selectionLine
            anchors.bottom: parent.bottom
            width: parent.width
            height: root.style.bottomLineHeight
            color: root.style.bottomLineColor
            visible: root.style.bottomLineVisible
        }
    }

    // Drawn over the selection line's lowest pixel row.
    Rectangle {
        id: bottomLine
        anchors.bottom: parent.bottom
        width: parent.width
        height: theme.dp(1)
        color: theme.gray06
    }
}
