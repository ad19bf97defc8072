pragma Singleton
import QtQuick 2.9
// The style type comes from this folder: a singleton that imported its own module
// would depend on itself.

// The spin box looks, created once and shared by every spin box.
QtObject {
    readonly property QbSpinBoxStyle defaultStyle: QbSpinBoxStyle {}
    readonly property QbSpinBoxStyle downIndicatorHoverStyle: QbSpinBoxStyle {
        readonly property color downIndicatorColor: theme.accentColor2
    }
    readonly property QbSpinBoxStyle upIndicatorHoverStyle: QbSpinBoxStyle {
        readonly property color upIndicatorColor: theme.accentColor2
    }
}
