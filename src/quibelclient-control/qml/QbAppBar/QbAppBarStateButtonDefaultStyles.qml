pragma Singleton
import QtQuick 2.9
// The style type comes from this folder: a singleton that imported its own module
// would depend on itself.

// State colours: the plain variant of each colour has a bottom line, the hover one none.
QtObject {
    readonly property QbAppBarStateButtonStyle defaultStyle: QbAppBarStateButtonStyle {}
    readonly property QbAppBarStateButtonStyle hoverStyle: QbAppBarStateButtonStyle {
        readonly property color backgroundColor: theme.accentColor1
        readonly property color foregroundColor: theme.gray01
    }
    readonly property QbAppBarStateButtonStyle blueStyle: QbAppBarStateButtonStyle {
        readonly property color backgroundColor: theme.blue02
        readonly property color bottomLineColor: theme.blue01
        readonly property bool bottomLineVisible: true
    }
    readonly property QbAppBarStateButtonStyle blueHoverStyle: QbAppBarStateButtonStyle {
        readonly property color backgroundColor: theme.blue02
    }
    readonly property QbAppBarStateButtonStyle redStyle: QbAppBarStateButtonStyle {
        readonly property color backgroundColor: theme.red02
        readonly property color bottomLineColor: theme.red01
        readonly property bool bottomLineVisible: true
    }
    readonly property QbAppBarStateButtonStyle redHoverStyle: QbAppBarStateButtonStyle {
        readonly property color backgroundColor: theme.red02
    }
    readonly property QbAppBarStateButtonStyle greenStyle: QbAppBarStateButtonStyle {
        readonly property color backgroundColor: theme.green02
        readonly property color bottomLineColor: theme.green01
        readonly property bool bottomLineVisible: true
    }
    readonly property QbAppBarStateButtonStyle greenHoverStyle: QbAppBarStateButtonStyle {
        readonly property color backgroundColor: theme.green02
    }
}
