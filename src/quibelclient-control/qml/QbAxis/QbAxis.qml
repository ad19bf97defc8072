import QtQuick 2.9
import QuibelClient.Control 1.0

// The ticks come from the native base; this draws a mark and a label for each.
QbAxisTemplate {
    id: root

    property QbAxisStyle style: QbAxisDefaultStyles.defaultStyle

    implicitWidth: style.defaultWidth
    implicitHeight: style.defaultHeight

    Repeater {
        model: root.ticks
        delegate: Rectangle {
            x: 0
            y: modelData.y
            width: root.style.tickWidth
            height: root.style.tickHeight
            color: root.style.tickColor

            Text {
                anchors.left: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: root.style.tickLabelTextWidth
                horizontalAlignment: Text.AlignRight
                text: modelData.label
                color: root.style.tickLabelColor
                font.pixelSize: root.style.tickLabelFontSize
                font.family: root.style.tickLabelFontFamily
                textFormat: Text.PlainText
                renderType: Text.NativeRendering
            }
        }
    }
}
