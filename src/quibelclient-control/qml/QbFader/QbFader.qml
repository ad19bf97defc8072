import QtQuick 2.9
import QtQuick.Templates 2.2 as T
import QuibelClient.Control 1.0

// A vertical fader. It never writes value: gestures move the handle and report
// through userChangedValue; the confirmed value comes back through value.
T.Control {
    id: control

    property QbFaderStyle style: QbFaderStyle {}
    property real value: 0
    property real minValue: -80
    property real maxValue: 6
    property bool exponential: true
    property bool showAxis: false
    property int sensitivityStep50: 60
    property int sensitivityStep25: 120
    property int sensitivityStep10: 180
    property bool useSensityMouse: true
    property bool useSensityTouch: true
    // Switches the pointer and touch input; keys still act while focused.
    property bool enabled: true
    property bool userIsChangingValue: false
    property color extraTicksColor: theme.green01
    property alias extraTicks: extraValueTicks.model
    property bool audioColor: false
    property bool doubleClickResetSupported: false
    property real doubleClickResetValue: 0
    property string labelText: exponential ? (value <= minValue ? "-∞" : value.toFixed(1)) + " dB"
                                           : value.toFixed(1) + " dB"

    signal userChangedValue(real value)

    clip: true
    focusPolicy: Qt.WheelFocus
    width: style.defaultWidth
    height: style.defaultHeight
    background: Item {}

    onValueChanged: {
        if (!userIsChangingValue)
            privates.setPrivateValueInRange(value);
    }

    QtObject {
        id: privates

        property real _value: control.value
        property real expRangeMin: 0.031192285754659793
        property real expRangeMax: 0.6881389342
        property point peek: Qt.point(0, 0)
        property point prev: Qt.point(0, 0)
        property point prevMouse: Qt.point(0, 0)

        readonly property real a: 0.6881389342
        readonly property real k: 0.0386727493

        // Bottom end first, top end second.
        function getFaderPositionRange() {
            return [fader.height - handle.height / 2, handle.height / 2];
        }
        function convertRange(value, sourceRange, targetRange) {
            return (value - sourceRange[0]) * (targetRange[1] - targetRange[0]) / (sourceRange[1] - sourceRange[0]) + targetRange[0];
        }
        function convertPositionToValue(p) {
            if (!control.exponential)
                return convertRange(p, getFaderPositionRange(), [control.minValue, control.maxValue]);
            var x = convertRange(p, getFaderPositionRange(), [expRangeMin, expRangeMax]);
            if (x > 1)
                x = 1;
            if (x < 0)
                x = 0;
            return Math.log(x / a) / k;
        }
        function convertValueToPosition(v) {
            if (!control.exponential)
                return convertRange(v, [control.minValue, control.maxValue], getFaderPositionRange());
            var x = a * Math.pow(Math.E, k * v);
            return convertRange(x, [expRangeMin, expRangeMax], getFaderPositionRange());
        }
        function setPrivateValueInRange(newVal) {
            var v = newVal < control.minValue ? control.minValue : newVal;
            if (v > control.maxValue)
                v = control.maxValue;
            _value = v;
        }
        // The one place that reports a change of the person.
        function setValueByHandleY(y) {
            // Without travel a position stands for no value: nothing moves, nothing is reported.
            if (fader.height - handle.height <= 0)
                return;
            control.forceActiveFocus();
            setPrivateValueInRange(convertPositionToValue(y));
            control.userChangedValue(_value);
        }
        // A positive delta moves the handle up by that many pixels.
        function setValueByDelta(yDelta) {
            setValueByHandleY(convertValueToPosition(_value) - yDelta);
        }
        function calcSensity(delta) {
            if (delta > control.sensitivityStep10)
                return 0.1;
            if (delta > control.sensitivityStep25)
                return 0.25;
            if (delta > control.sensitivityStep50)
                return 0.5;
            return 1.0;
        }
        // The farther the pointer is from its start column, the slower the handle;
        // coming back, the handle is pulled towards the pointer.
        function setValueByDeltaSensity(posMouse, xDelta, yDelta) {
            var absX = Math.abs(xDelta);
            var p = convertValueToPosition(_value);
            p = p - calcSensity(absX) * yDelta;
            var slope = Math.abs((prevMouse.y - posMouse.y) / (prevMouse.x - posMouse.x));
            if (absX < prev.x && peek.x > handle.width / 2 && slope < 1)
                p = p + (prev.y - absX * (peek.y / peek.x));
            else
                peek = Qt.point(absX, posMouse.y - p);
            prev = Qt.point(absX, posMouse.y - p);
            prevMouse = posMouse;
            setValueByHandleY(p);
        }
    }

    Keys.onPressed: {
        if (event.key !== Qt.Key_Down && event.key !== Qt.Key_Up && event.key !== Qt.Key_Minus && event.key !== Qt.Key_Plus)
            return;
        var step = (event.modifiers & Qt.ShiftModifier) ? 1 : 5;
        if (event.modifiers & Qt.ControlModifier)
            step = 20;
        var direction = (event.key === Qt.Key_Up || event.key === Qt.Key_Plus) ? -1 : 1;
        privates.setValueByHandleY(privates.convertValueToPosition(privates._value) + step * direction);
        // Left unaccepted: the parents see the key as well.
    }

    contentItem: Rectangle {
        id: faderBackground
        color: control.style.backgroundColor
        border.color: control.style.borderColor
        border.width: control.style.borderWidth

        Item {
            id: fader
            objectName: "fader"
            anchors.fill: parent
            anchors.topMargin: control.style.indexTopMargin
            anchors.leftMargin: control.style.indexLeftMargin
            anchors.rightMargin: control.style.indexRightMargin
            anchors.bottomMargin: control.style.indexsBottomMargin

            readonly property real markWidth: control.style.handleWidth === 0 ? fader.width : control.style.handleWidth

            MouseArea {
                id: faderHandleMouseArea
                anchors.fill: parent
                enabled: control.enabled
                hoverEnabled: theme.hoverEnabled
                onPressed: control.userIsChangingValue = true
                onReleased: control.userIsChangingValue = false
                onClicked: privates.setValueByHandleY(mouse.y)
                onWheel: privates.setValueByDelta(wheel.angleDelta.y / 100)
            }
            MultiPointTouchArea {
                anchors.fill: parent
                mouseEnabled: false
                enabled: control.enabled
                touchPoints: [ TouchPoint { id: point } ]
                onPressed: control.userIsChangingValue = true
                onUpdated: privates.setValueByDelta(point.previousY - point.y)
                onReleased: control.userIsChangingValue = false
            }

            Rectangle {
                id: indexAbove
                z: 1
                anchors.top: parent.top
                anchors.topMargin: handle.height / 2
                anchors.bottom: handle.verticalCenter
                anchors.horizontalCenter: parent.horizontalCenter
                width: control.style.indexWidth
                color: control.style.indexColorAbove
                border.color: control.style.indexAboveBorderColor
                border.width: control.style.indexAboveBorderWidth
            }

            Rectangle {
                id: handle
                objectName: "handle"
                readonly property bool isHoverOrClicked: (theme.hoverEnabled && faderHandleMouseArea.containsMouse) || control.userIsChangingValue

                z: 2
                width: fader.markWidth
                height: control.style.handleHeight
                anchors.horizontalCenter: parent.horizontalCenter
                y: privates.convertValueToPosition(privates._value) - height / 2
                color: isHoverOrClicked ? theme.accentColor2 : control.audioColor ? theme.gray01 : theme.gray05
                border.width: control.style.handleBorderWidth
                border.color: control.activeFocus ? theme.accentColor1 : control.style.handleBorderColor

                Rectangle {
                    width: theme.dp(8)
                    height: theme.dp(2)
                    anchors.centerIn: parent
                    color: handle.isHoverOrClicked ? theme.gray01 : control.audioColor ? theme.gray09 : theme.gray01
                }

                MouseArea {
                    id: handleMouseArea
                    property point posOnStart: Qt.point(0, 0)
                    property point prefPos: Qt.point(0, 0)
                    property point diff: Qt.point(0, 0)

                    function follow(pos) {
                        if (control.useSensityMouse)
                            privates.setValueByDeltaSensity(Qt.point(pos.x - diff.x, pos.y - diff.y), posOnStart.x - pos.x, prefPos.y - pos.y);
                        else
                            privates.setValueByDelta(prefPos.y - pos.y);
                    }

                    anchors.fill: parent
                    preventStealing: true
                    enabled: control.enabled
                    onPressed: {
                        control.userIsChangingValue = true;
                        var p = mapToItem(fader, mouse.x, mouse.y);
                        posOnStart = p;
                        prefPos = p;
                        diff = Qt.point(mouse.x - handle.width / 2, mouse.y - handle.height / 2);
                    }
                    onPositionChanged: {
                        var pos = mapToItem(fader, mouse.x, mouse.y);
                        follow(pos);
                        prefPos = pos;
                    }
                    onReleased: {
                        follow(mapToItem(fader, mouse.x, mouse.y));
                        control.userIsChangingValue = false;
                        privates.peek = Qt.point(0, 0);
                        privates.prev = Qt.point(0, 0);
                    }
                    onDoubleClicked: {
                        if (control.doubleClickResetSupported)
                            privates.setPrivateValueInRange(control.doubleClickResetValue);
                    }
                }
                MultiPointTouchArea {
                    id: handleTouchArea
                    property point posOnStart: Qt.point(0, 0)
                    property point prefPos: Qt.point(0, 0)
                    property point diff: Qt.point(0, 0)

                    anchors.fill: parent
                    mouseEnabled: false
                    enabled: control.enabled
                    touchPoints: [ TouchPoint { id: pointJ } ]
                    onPressed: {
                        control.userIsChangingValue = true;
                        var p = mapToItem(fader, pointJ.x, pointJ.y);
                        posOnStart = p;
                        prefPos = p;
                        diff = Qt.point(pointJ.x - handle.width / 2, pointJ.y - handle.height / 2);
                    }
                    onUpdated: {
                        var pos = mapToItem(fader, pointJ.x, pointJ.y);
                        if (control.useSensityTouch)
                            privates.setValueByDeltaSensity(Qt.point(pos.x - diff.x, pos.y - diff.y), posOnStart.x - pos.x, prefPos.y - pos.y);
                        else
                            privates.setValueByDelta(prefPos.y - pos.y);
                        prefPos = pos;
                    }
                    // A lifted finger makes no last move and reports nothing.
                    onReleased: {
                        control.userIsChangingValue = false;
                        privates.peek = Qt.point(0, 0);
                        privates.prev = Qt.point(0, 0);
                    }
                }
            }

            Rectangle {
                id: indexBelow
                z: 1
                anchors.top: handle.verticalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: handle.height / 2
                anchors.horizontalCenter: parent.horizontalCenter
                width: control.style.indexWidth
                color: control.style.indexColorBelow
                border.color: control.style.indexBelowBorderColor
                border.width: control.style.indexBelowBorderWidth
            }

            Repeater {
                id: scale
                model: control.exponential && control.showAxis ? [0, -5, -10, -15, -20, -25, -40, -60, -80] : [0]
                delegate: Item {
                    y: privates.convertValueToPosition(modelData)
                    width: fader.markWidth
                    height: theme.dp(1)
                    anchors.horizontalCenter: parent.horizontalCenter

                    Rectangle {
                        x: 0
                        width: theme.dp(8)
                        height: theme.dp(1)
                        color: theme.gray02
                    }
                    Rectangle {
                        x: parent.width - width
                        width: theme.dp(8)
                        height: theme.dp(1)
                        color: theme.gray02
                    }
                    Text {
                        objectName: "axisText"
                        text: modelData
                        visible: control.showAxis
                        color: theme.gray02
                        font.pixelSize: theme.dp(8)
                        font.family: theme.fontFamily
                        textFormat: Text.PlainText
                        renderType: Text.NativeRendering
                        anchors.left: parent.right
                        anchors.leftMargin: theme.dp(2)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            Repeater {
                id: extraValueTicks
                delegate: Rectangle {
                    y: privates.convertValueToPosition(modelData)
                    width: fader.markWidth + theme.dp(4)
                    height: theme.dp(1)
                    color: control.extraTicksColor
                    anchors.horizontalCenter: parent.horizontalCenter
                }
            }
        }
    }
}
