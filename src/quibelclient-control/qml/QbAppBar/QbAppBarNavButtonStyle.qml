import QtQuick 2.9

QtObject {
    readonly property real defaultWidth: theme.dp(160)
    readonly property real defaultHeight: theme.dp(68)
    readonly property real iconMarginTop: theme.dp(4)
    readonly property real margins: 0
    readonly property color backgroundColor: theme.gray09
    readonly property color foregroundColor: theme.gray01
    readonly property bool bottomLineVisible: false
    readonly property real bottomLineHeight: theme.dp(4)
    readonly property color bottomLineColor: theme.accentColor1
    readonly property real labelFontSize: theme.dp(14)
    readonly property real labelLineHeight: theme.dp(28)
    readonly property string labelFontFamily: theme.fontFamily
}
