import QtQuick 2.9
import QuibelClient.Control 1.0
import QuibelClient.BodeplotControl 1.0

QbBodeplotTemplate {
    id: root

    property bool showAxis: true
    property bool allowZoom: true
    property bool dedicatedXAxisLine: true
    // Shown at the upper end of each axis; empty: none.
    property string xAxisUnit: ""
    property string yAxisUnit: ""
    // Curves declared inside the plot land in the grid's drawing area.
    default property alias content: placeholder.children
    property alias gridStyle: grid.style

    yAxisScale: QbBodeplotAxisScaleEnum.LINEAR
    yMinimum: -25.0
    yMaximum: 25.0
    yIncrement: 10.0
    xAxisScale: QbBodeplotAxisScaleEnum.LOGARITHMIC
    xMinimum: 20.0
    xMaximum: 20000.0
    xIncrement: 0.0
    enableZooming: true
    zoomAreaWidth: zoom.width

    Component.onCompleted: {
        // The x range at completion is the outer limit of panning and zooming.
        setDefaultXMinimum(xMinimum);
        setDefaultXMaximum(xMaximum);
        setDeltaX(1.15);
        setMinLogDistance(1.5);
        setDeltaY(2.5);
        setMinYAxis(12.5);
        setMaxYAxis(40);
    }

    Rectangle {
        anchors.fill: parent
        color: root.gridStyle.backgroundColor
    }

    MouseArea {
        id: zoom
        // Which axis the wheel zooms; false: the y axis.
        property bool zoomXAxis: false

        anchors.fill: grid
        acceptedButtons: Qt.LeftButton | Qt.MiddleButton

        onPressed: {
            if (mouse.button === Qt.LeftButton)
                root.onMousePressed(mouse.x);
            else if (mouse.button === Qt.MiddleButton && !(mouse.buttons & Qt.LeftButton))
                zoomXAxis = zoomXAxis === true ? false : true;
        }
        onPositionChanged: {
            if (mouse.buttons & Qt.LeftButton)
                root.onMousePositionChanged(mouse.x);
        }
        onWheel: {
            if (!root.allowZoom || zoom.pressedButtons !== Qt.NoButton)
                return;
            var direction = wheel.angleDelta.y < 0 ? QbBodeplotZoomEnum.ZOOM_IN : QbBodeplotZoomEnum.ZOOM_OUT;
            if (zoomXAxis)
                root.zoomXAxis(direction);
            else
                root.zoomYAxis(direction);
        }
    }

    QbBodeplotGrid {
        id: grid
        clip: true
        dedicatedXAxisLine: root.dedicatedXAxisLine
        xIncrement: root.xIncrement
        yIncrement: root.yIncrement
        xMinimum: root.xMinimum
        xMaximum: root.xMaximum
        yMinimum: root.yMinimum
        yMaximum: root.yMaximum
        xAxisScale: root.xAxisScale
        yAxisScale: root.yAxisScale
        anchors.top: root.top
        anchors.right: root.right
        anchors.left: yaxis.visible ? yaxis.right : root.left
        anchors.bottom: xaxis.visible ? xaxis.top : root.bottom
        anchors.margins: theme.dp(8)

        Item {
            id: placeholder
            anchors.fill: parent
        }
    }

    QbBodeplotAxis {
        id: xaxis
        visible: root.showAxis
        anchors.bottom: root.bottom
        anchors.left: grid.left
        anchors.right: grid.right
        height: theme.dp(20)
        orientation: Qt.Horizontal
        minimum: root.xMinimum
        maximum: root.xMaximum
        delta: root.xIncrement
        scale: root.xAxisScale
        unit: root.xAxisUnit
    }

    QbBodeplotAxis {
        id: yaxis
        visible: root.showAxis
        anchors.top: grid.top
        anchors.bottom: grid.bottom
        anchors.left: root.left
        width: theme.dp(20)
        orientation: Qt.Vertical
        minimum: root.yMinimum
        maximum: root.yMaximum
        delta: root.yIncrement
        scale: root.yAxisScale
        unit: root.yAxisUnit
    }
}
