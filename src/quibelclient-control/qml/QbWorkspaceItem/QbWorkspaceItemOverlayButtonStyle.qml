import QtQuick 2.9

QtObject {
    readonly property color foregroundColor: theme.gray01
    readonly property color backgroundColor: theme.gray06
    readonly property color borderColor: theme.gray09
    readonly property real borderWidth: theme.dp(1)
    readonly property bool bottomLineVisible: false
    readonly property real bottomLineHeight: theme.dp(4)
    readonly property color bottomLineColor: theme.gray01
    readonly property real fontSize: theme.dp(12)
    readonly property string fontFamily: theme.fontFamily
}
