import QtQuick 2.9

QtObject {
    readonly property int defaultWidth: theme.dp(144)
    readonly property int defaultHeight: theme.dp(32)
    readonly property color backgroundColor: "transparent"
    readonly property color foregroundColor: theme.gray01
    readonly property color selectionColor: theme.blue02
    readonly property color confirmRequiredColor: theme.yellow01
    readonly property color borderColor: theme.gray05
    readonly property real borderWidth: theme.dp(1)
    readonly property real fontSize: theme.dp(12)
    readonly property string fontFamily: theme.fontFamily
}
