import QtQuick 2.9
import QuibelClient.Control 1.0

QtObject {
    readonly property real defaultHeight: theme.dp(32)
    readonly property color backgroundColor: theme.gray06
    readonly property color foregroundColor: theme.gray01
    // For users; the item reads only the colours.
    readonly property real labelFontSize: theme.dp(12)
    readonly property string labelFontFamily: theme.fontFamily
}
