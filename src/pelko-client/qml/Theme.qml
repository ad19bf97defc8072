import QtQuick 2.9
import QuibelClient.Control 1.0

// The product theme: every colour, spacing and size of the client's QML goes through it.
// Computed members read the published instance ("theme"), so they follow both zoom factors.
QbTheme {
    hoverEnabled: maximumTouchPoints === 0

    readonly property real spacingS: theme.dp(4)
    readonly property real spacing: theme.dp(8)
    readonly property real spacingM: theme.dp(8)
    readonly property real spacingL: theme.dp(16)
    readonly property real spacingXL: theme.dp(24)
    readonly property real spacingXXL: theme.dp(32)
    readonly property real marginS: theme.dp(4)
    readonly property real margin: theme.dp(8)
    readonly property real marginM: theme.dp(8)
    readonly property real marginL: theme.dp(16)
    readonly property real marginXL: theme.dp(24)
    readonly property real marginXXL: theme.dp(32)
    readonly property real borderWidth: theme.dp(1)
    readonly property color hoverColor: theme.accentColor2
    readonly property real defaultspacing: theme.dp(8)
    readonly property real headlineFontSize: theme.dp(48)
    readonly property color headlineColor: theme.gray02

    readonly property QtObject amplifierTile: QtObject {
        readonly property size size: Qt.size(theme.dp(256), theme.dp(40))
        readonly property real channelIndicatorWidth: theme.dp(48)
        readonly property color channelIndicatorBackgroundColor: "transparent"
        readonly property color channelIndicatorErrorFlagColor: theme.red01
        readonly property QtObject emptySlot: QtObject {
            readonly property color backgroundColor: "transparent"
            readonly property color borderColor: theme.gray04
            readonly property color foregroundColor: theme.gray04
        }
        readonly property QtObject filledSlot: QtObject {
            readonly property color backgroundColor: theme.gray05
            readonly property color borderColor: theme.gray05
        }
        readonly property QtObject selectableSlot: QtObject {
            readonly property color backgroundColor: theme.gray05
            readonly property color borderColor: theme.gray09
            readonly property color foregroundColor: theme.gray01
        }
        readonly property QtObject selectedSlot: QtObject {
            readonly property color backgroundColor: theme.accentColor2
            readonly property color indicatorColor: theme.accentColor1
            readonly property color borderColor: theme.gray09
            readonly property color foregroundColor: theme.gray01
        }
        // A device lost while the project is online.
        readonly property QtObject lostSlot: QtObject {
            readonly property color backgroundColor: theme.red03
            readonly property color borderColor: theme.red01
            readonly property real borderWidth: theme.dp(2)
        }
        readonly property QtObject readonlySlot: QtObject {
            readonly property color backgroundColor: "black"
            readonly property color borderColor: theme.gray04
            readonly property color foregroundColor: theme.gray02
        }
    }

    readonly property QtObject rackView: QtObject {
        readonly property real spacingBeforeFirstRack: theme.dp(80)
        readonly property real spacingBetweenRacks: theme.dp(32)
        readonly property real spacingBetweenSlots: theme.dp(8)
        readonly property real width: theme.amplifierTile.size.width + 2 * theme.dp(16)
        readonly property color backgroundColor: theme.gray09
    }

    readonly property color amplifierTile_selectable_backGround: theme.gray05
    readonly property color amplifierTile_selectable_backGround_indicator: theme.accentColor1
    readonly property color amplifierTile_selectable_foreGround: theme.gray01
    readonly property color amplifierTile_selectable_border: theme.gray09
    readonly property color amplifierTile_hoverOrDrag_backGround: theme.accentColor2
    readonly property color amplifierTile_readonly_backGround: "black"
    readonly property color amplifierTile_readonly_foreGround: theme.gray02
    readonly property color amplifierTile_readonly_border: theme.gray04

    property bool dpLoadFlag: true
    property real dpZoomFactor: 0.0
    property real dpAutoZoomFactor: 1.0

    function dp(x) {
        // Loose comparison on purpose: the settings pass the automatic choice as "0.0".
        var factor = dpZoomFactor != 0 ? dpZoomFactor : dpAutoZoomFactor;
        return Number(x) * Number(factor);
    }

    // Lowering and raising dpLoadFlag in one step rebuilds what the main window loads.
    function setDpZoomFactor(factor) {
        if (factor == dpZoomFactor)
            return;
        dpLoadFlag = false;
        dpZoomFactor = factor;
        dpLoadFlag = true;
    }

    function setDpAutoZoomFactor(factor) {
        if (factor == dpAutoZoomFactor)
            return;
        dpLoadFlag = false;
        dpAutoZoomFactor = factor;
        dpLoadFlag = true;
    }
}
