import QtQuick 2.9
import QuibelClient.Control 1.0

// The framed panel of a dialog: a titled header and a content area. Left presses
// and wheel events on it stop here; the dialog around it owns opening and results.
Rectangle {
    id: root

    property QbDialogStyle style: QbDialogDefaultStyles.defaultStyle
    property alias header: title.text
    default property alias contents: placeholder.children

    color: style.backgroundColor
    border.color: style.borderColor
    border.width: style.borderWidth

    MouseArea {
        anchors.fill: parent
        hoverEnabled: false
        onWheel: {}
    }

    // Drawn over the panel's frame along the top; its height is fixed, not the style's.
    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: theme.dp(32)
        color: theme.gray06

        Text {
            id: title
            text: "Dialog"
            anchors.left: parent.left
            anchors.leftMargin: theme.dp(8)
            anchors.verticalCenter: parent.verticalCenter
            color: theme.gray01
            font.pixelSize: root.style.labelFontSize
            font.family: root.style.labelFontFamily
        }
    }

    Rectangle {
        id: content
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: root.style.contentMargin
        color: root.style.backgroundColor

        Item {
            id: placeholder
            anchors.fill: parent
        }
    }
}
