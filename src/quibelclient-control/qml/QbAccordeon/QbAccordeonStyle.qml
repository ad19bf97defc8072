import QtQuick 2.9

QtObject {
    property color backgroundColor: theme.gray06
    property color foregroundColor: theme.gray01
    property color borderColor: theme.gray08
    readonly property real defaultHeight: theme.dp(32)
    readonly property real labelMarginLeft: theme.dp(8)
    readonly property real labelMarginRight: theme.dp(8)
    readonly property real labelFontSize: theme.dp(12)
    readonly property string labelFontFamily: theme.fontFamily
    readonly property real contentMarginTop: theme.dp(8)
    readonly property real contentMarginBottom: theme.dp(8)
    readonly property real iconMargin: theme.dp(8)
}
