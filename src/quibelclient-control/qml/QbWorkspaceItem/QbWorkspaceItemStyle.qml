import QtQuick 2.9

QtObject {
    readonly property color backgroundColor: theme.gray08
    readonly property color borderColor: theme.gray09
    readonly property real borderWidth: theme.dp(1)
}
