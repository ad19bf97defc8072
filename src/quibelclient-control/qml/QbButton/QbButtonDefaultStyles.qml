pragma Singleton
import QtQuick 2.9
// The style type comes from this folder: a singleton that imported its own module
// would depend on itself.

// The button looks, created once and shared by every button.
QtObject {
    readonly property QbButtonStyle defaultStyle: QbButtonStyle {}
    readonly property QbButtonStyle hoverStyle: QbButtonStyle {
        readonly property color backgroundColor: theme.accentColor2
    }
    readonly property QbButtonStyle disabledStyle: QbButtonStyle {
        readonly property color foregroundColor: theme.gray05
        readonly property color backgroundColor: theme.gray06
    }
    readonly property QbButtonStyle redStyle: QbButtonStyle {
        readonly property color backgroundColor: theme.red02
        readonly property color bottomLineColor: theme.red01
        readonly property bool bottomLineVisible: true
    }
    readonly property QbButtonStyle redHoverStyle: QbButtonStyle {
        readonly property color backgroundColor: theme.red02
    }
    readonly property QbButtonStyle blueStyle: QbButtonStyle {
        readonly property color backgroundColor: theme.blue02
        readonly property color bottomLineColor: theme.blue01
        readonly property bool bottomLineVisible: true
    }
    readonly property QbButtonStyle blueHoverStyle: QbButtonStyle {
        readonly property color backgroundColor: theme.blue02
        readonly property color foregroundColor: theme.gray01
    }
    readonly property QbButtonStyle greenStyle: QbButtonStyle {
        readonly property color backgroundColor: theme.green02
        readonly property color bottomLineColor: theme.green01
        readonly property bool bottomLineVisible: true
    }
    readonly property QbButtonStyle greenHoverStyle: QbButtonStyle {
        readonly property color backgroundColor: theme.green02
        readonly property color foregroundColor: theme.gray01
    }
}
