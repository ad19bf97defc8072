import QtQuick 2.9

QtObject {
    readonly property color backgroundColor: theme.gray08
    readonly property color foregroundColor: theme.gray01
    readonly property color headerBackgroundColor: theme.gray06
    readonly property real headerHeight: theme.dp(32)
    readonly property real headerHeightSmall: theme.dp(16)
    readonly property color borderColor: theme.gray09
    readonly property real borderWidth: theme.dp(1)
    readonly property real contentMargin: theme.dp(8)
    readonly property real headerMargin: theme.dp(1)
    readonly property real labelFontSize: theme.dp(12)
    readonly property string labelFontFamily: theme.fontFamily
}
