import QtQuick 2.6
import QuibelClient.Control 1.0

// The word on a tile whose amplifier is lost while the project is online: the mark is text
// as well as the warning colour of the tile's frame.
QbText {
    readonly property string test_key: "lost"
    text: APP.TEXT_AMPLIFIER_LOST
    color: theme.red01
    font.pixelSize: theme.dp(10)
    font.bold: true
    textFormat: Text.PlainText
}
