import QtQuick 2.9
import QuibelClient.Control 1.0

// A clickable rectangle over a workspace item, with a hover look and an optional foot line.
Rectangle {
    id: root

    property QbWorkspaceItemOverlayButtonStyle styleDefault: QbWorkspaceItemOverlayButtonDefaultStyles.defaultStyle
    property QbWorkspaceItemOverlayButtonStyle styleHover: QbWorkspaceItemOverlayButtonDefaultStyles.hoverStyle
    property QbWorkspaceItemOverlayButtonStyle style: theme.hoverEnabled && mouseArea.containsMouse ? styleHover : styleDefault
    property alias label: lbl.text

    signal clicked()

    color: style.backgroundColor
    border.color: style.borderColor
    border.width: style.borderWidth

    Text {
        id: lbl
        anchors.centerIn: parent
        color: root.style.foregroundColor
        font.pixelSize: root.style.fontSize
        font.family: root.style.fontFamily
    }

    // Inside the border on the left, right and bottom.
    Rectangle {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.style.borderWidth
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 2 * root.style.borderWidth
        height: root.style.bottomLineHeight
        color: root.style.bottomLineColor
        visible: root.style.bottomLineVisible
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: root.visible && theme.hoverEnabled
        onClicked: root.clicked()
    }
}
