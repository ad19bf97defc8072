import QtQuick 2.9
import QuibelClient.Control 1.0

// A bare text input in the text look: no background, no border.
TextInput {
    id: control

    property QbTextInputStyle styleDefault: QbTextInputDefaultStyles.defaultStyle
    property QbTextInputStyle style: styleDefault

    width: style.defaultWidth
    height: style.defaultHeight
    color: style.foregroundColor
    selectionColor: style.selectionColor
    selectedTextColor: control.color
    verticalAlignment: TextInput.AlignVCenter
    renderType: Text.NativeRendering
    selectByMouse: true
    maximumLength: 50
    font.pixelSize: style.fontSize
    font.family: style.fontFamily
}
