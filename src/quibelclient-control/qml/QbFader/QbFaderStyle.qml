import QtQuick 2.9

// Every fader makes its own; users may change any value.
QtObject {
    property int defaultWidth: theme.dp(100)
    property int defaultHeight: theme.dp(100)
    property int indexLeftMargin: 0
    property int indexRightMargin: 0
    property int indexTopMargin: 0
    property int indexsBottomMargin: 0
    property int handleHeight: theme.dp(40)
    property int handleWidth: theme.dp(16)
    property int handleBorderWidth: theme.dp(1)
    property int indexAboveBorderWidth: 0
    property int indexBelowBorderWidth: 0
    property int borderWidth: 0
    property color borderColor: "black"
    property color indexAboveBorderColor: "black"
    property color indexBelowBorderColor: "black"
    property color backgroundColor: "transparent"
    property color indexColorBelow: theme.gray09
    property color indexColorAbove: theme.gray09
    property real indexWidth: theme.dp(4)
    property color handleColor: theme.gray05
    property color handleBorderColor: theme.gray09
}
