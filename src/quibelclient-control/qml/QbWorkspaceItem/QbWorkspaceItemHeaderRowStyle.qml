import QtQuick 2.9

QtObject {
    readonly property color backgroundColor: theme.gray06
    readonly property color foregroundColor: theme.gray01
    readonly property real labelFontSize: theme.dp(12)
    readonly property string labelFontFamily: theme.fontFamily
    readonly property real labelMarginLeft: theme.dp(8)
    readonly property bool bottomLineVisible: false
    readonly property real bottomLineHeight: theme.dp(4)
    readonly property color bottomLineColor: theme.accentColor1
    readonly property real defaultHeight: theme.dp(32)
}
