import QtQuick 2.9
import QuibelClient.Control 1.0

QbText {
    id: root

    // Takes the place of the text style; every visual below reads it.
    property QbLabelStyle styleDefault: QbLabelDefaultStyles.defaultStyle
    property QbLabelStyle style: styleDefault

    color: style.foregroundColor
    width: style.defaultWidth
    height: style.defaultHeight
    verticalAlignment: Text.AlignVCenter
    leftPadding: theme.dp(8)
    font.pixelSize: style.fontSize
    font.family: style.fontFamily
}
