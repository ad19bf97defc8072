import QtQuick 2.9

QtObject {
    readonly property color backgroundColor: theme.gray09
    readonly property color foregroundColor: theme.gray01
    readonly property real defaultHeight: theme.dp(24)
}
