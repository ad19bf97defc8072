pragma Singleton
import QtQuick 2.9
// The style type comes from this folder: a singleton that imported its own module
// would depend on itself.

QtObject {
    readonly property QbWorkspaceItemHeaderRowStyle defaultStyle: QbWorkspaceItemHeaderRowStyle {}
    readonly property QbWorkspaceItemHeaderRowStyle selectedStyle: QbWorkspaceItemHeaderRowStyle {
        readonly property color backgroundColor: theme.accentColor2
        readonly property color bottomLineColor: theme.accentColor1
        readonly property bool bottomLineVisible: true
    }
    readonly property QbWorkspaceItemHeaderRowStyle lockedStyle: QbWorkspaceItemHeaderRowStyle {
        readonly property color backgroundColor: theme.gray08
        readonly property color foregroundColor: theme.gray02
    }
}
