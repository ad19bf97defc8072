import QtQuick 2.9

QtObject {
    readonly property real defaultHeight: theme.dp(32)
    readonly property color backgroundColor: theme.gray09
    readonly property color foregroundColor: theme.gray01
    readonly property real labelFontSize: theme.dp(12)
    readonly property string labelFontFamily: theme.fontFamily
    readonly property real labelMarginLeft: theme.dp(8)
    readonly property real labelMarginRight: theme.dp(8)
}
