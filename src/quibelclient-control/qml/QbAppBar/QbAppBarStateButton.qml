import QtQuick 2.9
import QuibelClient.Control 1.0

// A small top-row button showing a state: icon, label, coloured background and line.
// A control that shows a state derives from it and fills the two slots.
Item {
    id: root

    property string iconKey: ""
    property QbAppBarStateButtonStyle style: theme.hoverEnabled && mouseArea.containsMouse ? styleHover : styleDefault
    property QbAppBarStateButtonStyle styleDefault: QbAppBarStateButtonDefaultStyles.defaultStyle
    property QbAppBarStateButtonStyle styleHover: QbAppBarStateButtonDefaultStyles.hoverStyle
    property alias label: label.text
    // Room after the label for what a derived button shows there (a badge).
    property real trailingWidth: 0

    signal clicked()

    height: style.defaultHeight
    width: label.implicitWidth + style.labelMarginLeft + style.labelMarginRight + icon.width + 2 * style.iconMargin
           + trailingWidth

    Rectangle {
        id: background
        anchors.fill: parent
        color: root.style.backgroundColor

        QbIcon {
            id: icon
            sizeClass: "S"
            key: root.iconKey
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: root.style.iconMargin
        }

        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: icon.right
            anchors.leftMargin: root.style.labelMarginLeft
            color: root.style.foregroundColor
            font.pixelSize: root.style.labelFontSize
            font.family: root.style.labelFontFamily
            textFormat: Text.PlainText
            renderType: Text.NativeRendering
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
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
}
