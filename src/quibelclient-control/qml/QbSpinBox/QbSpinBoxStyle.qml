import QtQuick 2.9

QtObject {
    readonly property int defaultWidth: theme.dp(144)
    readonly property int defaultHeight: theme.dp(32)
    readonly property color backgroundColor: "transparent"
    readonly property color foregroundColor: theme.gray01
    readonly property color borderColor: theme.gray05
    readonly property real borderWidth: theme.dp(1)
    // Plain pixels, not design units.
    readonly property real valueSuffixDistance: 3
    readonly property real padding: 4
    readonly property color confirmRequiredColor: theme.yellow01
    readonly property real defaultUpIndicatorWidth: 20
    readonly property real defaultUpIndicatorHeight: 20
    readonly property real defaultDownIndicatorWidth: 20
    readonly property real defaultDownIndicatorHeight: 20
    readonly property color upIndicatorColor: theme.gray05
    readonly property color downIndicatorColor: theme.gray05
    readonly property real defaultSuffixWidth: 30
    readonly property real fontSize: theme.dp(12)
    readonly property string fontFamily: theme.fontFamily
}
