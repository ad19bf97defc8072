pragma Singleton
import QtQuick 2.9
// The style type comes from this folder: a singleton that imported its own module
// would depend on itself.

// The overlay button's looks; each coloured pair adds a foot line only without hover.
QtObject {
    readonly property QbWorkspaceItemOverlayButtonStyle defaultStyle: QbWorkspaceItemOverlayButtonStyle {}
    readonly property QbWorkspaceItemOverlayButtonStyle hoverStyle: QbWorkspaceItemOverlayButtonStyle {
        readonly property color backgroundColor: theme.blue02
        readonly property color foregroundColor: theme.gray01
    }
    readonly property QbWorkspaceItemOverlayButtonStyle blueStyle: QbWorkspaceItemOverlayButtonStyle {
        readonly property color backgroundColor: theme.blue02
        readonly property bool bottomLineVisible: true
        readonly property color bottomLineColor: theme.blue01
    }
    readonly property QbWorkspaceItemOverlayButtonStyle blueHoverStyle: QbWorkspaceItemOverlayButtonStyle {
        readonly property color backgroundColor: theme.blue02
        readonly property color foregroundColor: theme.gray01
    }
    readonly property QbWorkspaceItemOverlayButtonStyle redStyle: QbWorkspaceItemOverlayButtonStyle {
        readonly property color backgroundColor: theme.red02
        readonly property bool bottomLineVisible: true
        readonly property color bottomLineColor: theme.red01
    }
    readonly property QbWorkspaceItemOverlayButtonStyle redHoverStyle: QbWorkspaceItemOverlayButtonStyle {
        readonly property color backgroundColor: theme.red02
    }
    readonly property QbWorkspaceItemOverlayButtonStyle greenStyle: QbWorkspaceItemOverlayButtonStyle {
        readonly property color backgroundColor: theme.green02
        readonly property bool bottomLineVisible: true
        readonly property color bottomLineColor: theme.green01
    }
    readonly property QbWorkspaceItemOverlayButtonStyle greenHoverStyle: QbWorkspaceItemOverlayButtonStyle {
        readonly property color backgroundColor: theme.green02
    }
}
