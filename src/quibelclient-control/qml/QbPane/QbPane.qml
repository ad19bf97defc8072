import QtQuick 2.9
import QuibelClient.Control 1.0

// A framed panel with a header strip; wheel and bare left presses stop here,
// right presses pass to what lies below.
Rectangle {
    id: root

    property QbPaneStyle style: QbPaneDefaultStyles.defaultStyle
    property alias headerLabel: headerLbl.text
    default property alias contents: placeholder.children

    color: style.backgroundColor
    border.color: style.borderColor
    border.width: style.borderWidth

    MouseArea {
        anchors.fill: parent
        hoverEnabled: false
        onWheel: {}
    }

    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: root.style.headerMargin
        anchors.rightMargin: root.style.headerMargin
        anchors.topMargin: root.style.headerMargin
        height: headerLbl.text !== "" ? root.style.headerHeight : root.style.headerHeightSmall
        color: root.style.headerBackgroundColor

        Text {
            id: headerLbl
            anchors.left: parent.left
            anchors.leftMargin: theme.dp(8)
            anchors.verticalCenter: parent.verticalCenter
            color: root.style.foregroundColor
            font.pixelSize: root.style.labelFontSize
            font.family: root.style.labelFontFamily
            textFormat: Text.PlainText
            renderType: Text.NativeRendering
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
