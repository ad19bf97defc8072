import QtQuick 2.9

QtObject {
    readonly property real defaultHeight: theme.dp(32)
    readonly property color backgroundColor: theme.gray09
    readonly property color foregroundColor: theme.gray01
    readonly property bool bottomLineVisible: false
    readonly property real bottomLineHeight: theme.dp(4)
    readonly property color bottomLineColor: theme.gray01
    // For users; the button does not read it.
    readonly property real spacing: theme.dp(4)
    readonly property real labelFontSize: theme.dp(12)
    readonly property string labelFontFamily: theme.fontFamily
    readonly property real labelMarginLeft: theme.dp(4)
    readonly property real labelMarginRight: theme.dp(12)
    readonly property real iconMargin: theme.dp(4)
}
