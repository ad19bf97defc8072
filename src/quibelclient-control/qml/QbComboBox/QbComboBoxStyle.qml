import QtQuick 2.9

QtObject {
    readonly property int defaultWidth: theme.dp(144)
    readonly property int defaultHeight: theme.dp(32)
    readonly property color backgroundColor: "transparent"
    readonly property color foregroundColor: theme.gray01
    readonly property color borderColor: theme.gray05
    readonly property real borderWidth: theme.dp(1)
    readonly property color currentItemColor: theme.blue02
    readonly property color hoveredItemColor: theme.blue02
    readonly property color popupBorderColor: theme.gray04
    readonly property real popupBorderWidth: theme.dp(0)
    readonly property color popupColor: theme.gray05
    // Plain pixels, not design units.
    readonly property real padding: 4
    readonly property real indicatorWidth: 20
    readonly property color indicatorBackgroundColor: theme.gray05
    readonly property color hoveredIndicatorColor: theme.blue02
    readonly property real fontSize: theme.dp(12)
    readonly property string fontFamily: theme.fontFamily
}
