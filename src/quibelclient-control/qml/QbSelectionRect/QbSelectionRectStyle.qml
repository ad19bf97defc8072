import QtQuick 2.9

QtObject {
    readonly property color backgroundColor: "transparent"
    readonly property real opacity: 1.0
    readonly property color borderColor: theme.gray03
    readonly property real borderWidth: theme.dp(1)
}
