import QtQuick 2.9

QtObject {
    readonly property real defaultWidth: theme.dp(20000)
    readonly property real defaultHeight: theme.dp(10000)
    readonly property color backgroundColor: theme.gray05
}
