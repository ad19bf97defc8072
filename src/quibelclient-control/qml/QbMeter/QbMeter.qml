import QtQuick 2.9
import QuibelClient.Control 1.0

// A level bar over fixed colour zones; a cover in the background colour hides the
// scale above the shown level. The shown level rises at once and falls 0.6 per step.
Item {
    id: root

    property QbMeterStyle style: QbMeterStyle {}
    property bool horizontal: false
    property real value: -80
    property real currentValue: -80
    property real valueMin: -80
    property real valueMax: 6
    property real valueMinRed: -3
    property real valueMinYellow: -12
    property real paddingTop: horizontal ? 0 : 24
    property real paddingBottom: horizontal ? 0 : 24
    property bool clipIndicatorActive: false
    property alias clipIndicatorSupported: clipIndicator.visible

    width: horizontal ? style.defaultHeight : style.defaultWidth
    height: horizontal ? style.defaultWidth : style.defaultHeight

    function reset() {
        currentValue = valueMin;
        redraw();
    }
    function refresh() {
        if (value > currentValue)
            currentValue = value;
        redraw();
    }
    function redraw() {
        var length = horizontal ? content.width : content.height;
        var c = theme.convertRange(currentValue, [valueMin, valueMax], [length, 0]);
        // Equal ends leave no scale: the bar shows dark rather than a length of NaN.
        if (valueMax === valueMin || isNaN(c))
            c = length;
        if (c < 0)
            c = 0;
        else if (c > length)
            c = length;
        if (horizontal)
            bar.width = c;
        else
            bar.height = c;
    }
    onValueChanged: refresh()
    onValueMinChanged: refresh()
    onValueMaxChanged: refresh()
    onHeightChanged: refresh()
    // The cover has no binding: draw it once the bar has its size, not only on the first step.
    Component.onCompleted: refresh()

    Rectangle {
        id: clipIndicator
        visible: false
        width: root.width
        height: width
        anchors.bottom: content.top
        color: root.clipIndicatorActive ? theme.red01 : root.style.backgroundColor
    }

    Item {
        id: content
        anchors.top: parent.top
        anchors.topMargin: root.paddingTop
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.paddingBottom
        anchors.left: parent.left
        anchors.right: parent.right

        Rectangle {
            anchors.fill: parent
            color: theme.green01
        }
        Rectangle {
            id: bgYellow
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.left: root.horizontal ? undefined : parent.left
            anchors.bottom: root.horizontal ? parent.bottom : undefined
            height: root.horizontal ? undefined : root.zone(root.valueMinYellow, content.height)
            width: root.horizontal ? root.zone(root.valueMinYellow, content.width) : undefined
            color: theme.yellow01
        }
        Rectangle {
            id: bgRed
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.left: root.horizontal ? undefined : parent.left
            anchors.bottom: root.horizontal ? parent.bottom : undefined
            height: root.horizontal ? undefined : root.zone(root.valueMinRed, content.height)
            width: root.horizontal ? root.zone(root.valueMinRed, content.width) : undefined
            color: theme.red01
        }
        Rectangle {
            id: bar
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.left: root.horizontal ? undefined : parent.left
            anchors.bottom: root.horizontal ? parent.bottom : undefined
            color: root.style.backgroundColor
        }
    }

    // Length of a zone from the full end down to level.
    function zone(level, length) {
        if (root.valueMax === root.valueMin)
            return 0;
        return theme.convertRange(level, [root.valueMax, root.valueMin], [0, length]);
    }

    Timer {
        objectName: "fallTimer"
        interval: 50
        running: true
        repeat: true
        // The fall-back: 0.6 per step, the last stretch at once.
        onTriggered: {
            if (root.value - root.currentValue < -0.6)
                root.currentValue = root.currentValue - 0.6;
            else
                root.currentValue = root.value;
            root.redraw();
        }
    }
}
