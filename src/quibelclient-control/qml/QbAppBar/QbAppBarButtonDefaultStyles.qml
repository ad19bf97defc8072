pragma Singleton
import QtQuick 2.9
// The style type comes from this folder: a singleton that imported its own module
// would depend on itself.

QtObject {
    // For users that put several app bar buttons side by side.
    readonly property real spacing: theme.dp(4)
    readonly property QbAppBarButtonStyle defaultStyle: QbAppBarButtonStyle {}
    readonly property QbAppBarButtonStyle hoverStyle: QbAppBarButtonStyle {
        readonly property color backgroundColor: theme.accentColor2
        readonly property color foregroundColor: theme.gray01
    }
}
