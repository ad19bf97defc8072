import QtQuick 2.6
import QuibelClient.Control 1.0

// The word on a tile whose amplifier is lost while the project is online: the mark is text
// as well as the warning colours of the tile, light on its dark red face.
QbText {
    readonly property string test_key: "lost"
    text: APP.TEXT_AMPLIFIER_LOST
    color: theme.gray01
    font.pixelSize: theme.dp(10)
    font.bold: true
    textFormat: Text.PlainText
}
