import QtQuick 2.9

QtObject {
    readonly property int defaultWidth: theme.dp(40)
    readonly property int defaultHeight: theme.dp(20)
    readonly property real defaultMargin: theme.dp(4)
    readonly property real defaultPadding: theme.dp(8)
    readonly property color boundingRectColor: theme.red01
    readonly property real boundingRectBorderWidth: theme.dp(1)
    readonly property real textLeftMargin: theme.dp(12)
    readonly property real textRightMargin: theme.dp(12)
    readonly property real labelLineHeight: theme.dp(1)
    readonly property color labelLineColor: theme.gray05
    readonly property color labelTextColor: theme.gray02
    // The text look's foreground; the module's default text style would make the
    // cell styles' singleton depend on its own module.
    readonly property color textColor: theme.gray01
    readonly property real tabBarSpacing: theme.dp(0)
}
