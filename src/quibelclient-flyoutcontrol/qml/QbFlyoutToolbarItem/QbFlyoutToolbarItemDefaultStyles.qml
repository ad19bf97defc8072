pragma Singleton
import QtQuick 2.9
import QuibelClient.Control 1.0
// The style type comes from this folder: a singleton that imported its own module
// would depend on itself.

QtObject {
    readonly property QbFlyoutToolbarItemStyle defaultStyle: QbFlyoutToolbarItemStyle {}
    readonly property QbFlyoutToolbarItemStyle hoverStyle: QbFlyoutToolbarItemStyle {
        readonly property color backgroundColor: theme.accentColor2
        readonly property color foregroundColor: theme.gray01
    }
}
