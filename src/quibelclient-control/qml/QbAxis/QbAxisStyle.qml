import QtQuick 2.9

QtObject {
    readonly property int defaultWidth: theme.dp(32)
    readonly property int defaultHeight: theme.dp(280)
    readonly property color tickLabelColor: theme.gray02
    readonly property int tickLabelTextWidth: theme.dp(16)
    readonly property color tickColor: theme.gray02
    readonly property int tickWidth: theme.dp(4)
    readonly property int tickHeight: theme.dp(1)
    readonly property string tickLabelFontFamily: theme.fontFamily
    readonly property int tickLabelFontSize: theme.dp(8)
}
