import QtQuick 2.9
import QuibelClient.Control 1.0

// A plain text button of the app bar's top row.
Item {
    id: root

    property QbAppBarButtonStyle style: theme.hoverEnabled && mouseArea.containsMouse ? styleHover : styleDefault
    property QbAppBarButtonStyle styleDefault: QbAppBarButtonDefaultStyles.defaultStyle
    property QbAppBarButtonStyle styleHover: QbAppBarButtonDefaultStyles.hoverStyle
    property alias label: label.text

    signal clicked()

    implicitWidth: label.implicitWidth + style.labelMarginLeft + style.labelMarginRight
    height: style.defaultHeight

    Rectangle {
        id: background
        anchors.fill: parent
        color: root.style.backgroundColor

        Text {
            id: label
            anchors.centerIn: parent
            color: root.style.foregroundColor
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: root.style.labelFontSize
            font.family: root.style.labelFontFamily
            textFormat: Text.PlainText
            renderType: Text.NativeRendering
        }

        MouseArea {
            id: mouseArea
            anchors.fill: parent
            hoverEnabled: root.visible && theme.hoverEnabled
            onClicked: root.clicked()
        }
    }
}
