pragma Singleton
import QtQuick 2.9
// The style type comes from this folder: a singleton that imported its own module
// would depend on itself.

// Selected and hovered tiles share the accent background; only the selected one has the line.
QtObject {
    readonly property QbAppBarNavButtonStyle defaultStyle: QbAppBarNavButtonStyle {}
    readonly property QbAppBarNavButtonStyle disabledStyle: QbAppBarNavButtonStyle {
        readonly property color backgroundColor: theme.gray09
        readonly property color foregroundColor: theme.gray06
        readonly property bool bottomLineVisible: false
    }
    readonly property QbAppBarNavButtonStyle hoverStyle: QbAppBarNavButtonStyle {
        readonly property color backgroundColor: theme.accentColor2
        readonly property color foregroundColor: theme.gray01
        readonly property bool bottomLineVisible: false
    }
    readonly property QbAppBarNavButtonStyle selectedStyle: QbAppBarNavButtonStyle {
        readonly property color backgroundColor: theme.accentColor2
        readonly property color foregroundColor: theme.gray01
        readonly property color bottomLineColor: theme.accentColor1
        readonly property bool bottomLineVisible: true
    }
}
