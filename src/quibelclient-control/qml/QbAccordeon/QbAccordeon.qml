import QtQuick 2.9
import QuibelClient.Control 1.0

// A collapsible section: a click on the header opens or closes it; open, it stacks
// its content below the header and grows to fit it.
Item {
    id: root

    property bool open: false
    property alias label: label.text
    default property alias contents: content.children
    // The style types are this folder's own documents.
    property QbAccordeonStyle styleDefault: QbAccordeonStyle {}
    property QbAccordeonStyle styleHover: QbAccordeonStyle {
        backgroundColor: theme.accentColor2
    }
    property QbAccordeonStyle style: theme.hoverEnabled && mouseArea.containsMouse ? styleHover : styleDefault

    implicitHeight: open ? content.implicitHeight + style.contentMarginTop + style.contentMarginBottom + header.height
                         : header.height

    Rectangle {
        id: background
        anchors.fill: parent
        color: theme.gray06

        Rectangle {
            id: header
            width: parent.width
            height: root.style.defaultHeight
            color: root.style.backgroundColor

            QbIcon {
                id: icon
                sizeClass: "XXS"
                key: root.open ? "arrow_down" : "arrow_right"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.margins: root.style.iconMargin
            }

            Text {
                id: label
                anchors.fill: parent
                anchors.leftMargin: root.style.labelMarginLeft
                anchors.rightMargin: root.style.labelMarginRight + icon.width
                verticalAlignment: Text.AlignVCenter
                color: root.style.foregroundColor
                font.pixelSize: root.style.labelFontSize
                font.family: root.style.labelFontFamily
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: theme.dp(1)
                color: root.style.borderColor
            }

            MouseArea {
                id: mouseArea
                anchors.fill: parent
                hoverEnabled: root.visible && theme.hoverEnabled
                onClicked: root.open = !root.open
            }
        }

        Column {
            id: content
            anchors.fill: parent
            anchors.topMargin: header.height + root.style.contentMarginTop
            anchors.bottomMargin: root.style.contentMarginBottom
            visible: root.open
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: header.width
            height: theme.dp(1)
            color: root.style.borderColor
        }
    }
}
