import QtQuick 2.9
import QuibelClient.Control 1.0

Text {
    id: root

    property QbTextStyle styleDefault: QbTextDefaultStyles.defaultStyle
    property QbTextStyle style: styleDefault

    color: style.foregroundColor
    font.pixelSize: style.fontSize
    font.family: style.fontFamily
    renderType: Text.NativeRendering
    textFormat: Text.PlainText
}
