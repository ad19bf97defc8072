import QtQuick 2.9

QtObject {
    property real width: theme.dp(16)
    property real height: theme.dp(16)
    property real radius: 0.0
    property color color: theme.gray05
}
