pragma Singleton
import QtQuick 2.9
// The style type comes from this folder: a singleton that imported its own module
// would depend on itself.

// The tab looks, created once and shared by every tab.
QtObject {
    readonly property QbTabButtonStyle defaultStyle: QbTabButtonStyle {}
    readonly property QbTabButtonStyle hoverStyle: QbTabButtonStyle {
        readonly property color backgroundColor: "transparent"
        readonly property real borderWidth: theme.dp(0)
        readonly property color borderColor: "transparent"
        readonly property color foregroundColor: theme.gray01
        readonly property bool bottomLineVisible: false
    }
    readonly property QbTabButtonStyle selectedStyle: QbTabButtonStyle {
        readonly property color backgroundColor: "transparent"
        readonly property real borderWidth: theme.dp(0)
        readonly property color borderColor: "transparent"
        readonly property color foregroundColor: theme.gray01
        readonly property bool bottomLineVisible: true
        readonly property real bottomLineHeight: theme.dp(4)
        readonly property color bottomLineColor: theme.accentColor1
    }
}
