import QtQuick 2.9

QtObject {
    readonly property color backgroundColor: theme.gray09
    readonly property real topRowHeight: theme.dp(32)
    readonly property real rowHeight: theme.dp(68)
    readonly property real leftMargin: theme.dp(8)
    readonly property real rightMargin: theme.dp(8)
    readonly property real topMargin: theme.dp(8)
    readonly property real bottomMargin: 0
    readonly property real columnSpacing: theme.dp(4)
    readonly property real rowSpace: theme.dp(8)
}
