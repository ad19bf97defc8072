import QtQuick 2.9

QtObject {
    readonly property int defaultWidth: theme.dp(144)
    readonly property int defaultHeight: theme.dp(32)
    readonly property color backgroundColor: "transparent"
    readonly property color foregroundColor: theme.gray02
    readonly property color borderColor: "transparent"
    readonly property real borderWidth: theme.dp(0)
    readonly property real labelFontSize: theme.dp(12)
    readonly property string labelFontFamily: theme.fontFamily
    readonly property real labelMarginLeft: theme.dp(12)
    readonly property real labelMarginRight: theme.dp(12)
    readonly property bool bottomLineVisible: false
    readonly property real bottomLineHeight: theme.dp(4)
    readonly property color bottomLineColor: theme.gray03
}
