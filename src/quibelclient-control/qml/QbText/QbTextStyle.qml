import QtQuick 2.9

QtObject {
    readonly property color foregroundColor: theme.gray01
    readonly property real fontSize: theme.dp(12)
    readonly property string fontFamily: theme.fontFamily
}
