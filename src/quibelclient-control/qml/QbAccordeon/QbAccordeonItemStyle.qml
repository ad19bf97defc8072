import QtQuick 2.9

QtObject {
    property color backgroundColor: theme.gray06
    property color backgroundColorHover: theme.accentColor2
    property color foregroundColor: theme.gray01
    readonly property real defaultHeight: theme.dp(32)
    readonly property real labelMarginLeft: theme.dp(16)
    readonly property real labelMarginRight: theme.dp(8)
    readonly property real labelFontSize: theme.dp(12)
    readonly property string labelFontFamily: theme.fontFamily
}
