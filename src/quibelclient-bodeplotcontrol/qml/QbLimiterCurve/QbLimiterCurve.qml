import QtQuick 2.9
import QuibelClient.Control 1.0
import QuibelClient.BodeplotControl 1.0

QbLimiterCurveTemplate {
    id: root

    // The marker's own switch, not the item's inherited enabled state.
    property bool enabled: true
    property bool hidePoints: false

    anchors.fill: parent
    style: QbLimiterCurveStyle {}

    xMinimum: parent && parent.xMinimum !== undefined ? parent.xMinimum : -19.0
    xMaximum: parent && parent.xMaximum !== undefined ? parent.xMaximum : 21
    yMinimum: parent && parent.yMinimum !== undefined ? parent.yMinimum : -19.0
    yMaximum: parent && parent.yMaximum !== undefined ? parent.yMaximum : 21

    QbBodeplotFilterPoint {
        id: filterPoint
        x: root.width * root.filterPointPosition.x - width / 2
        y: root.height * root.filterPointPosition.y - height / 2
        label: root.label
        visible: root.visible && !root.hidePoints

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            visible: root.enabled

            onPositionChanged: {
                if (!(mouse.buttons & Qt.LeftButton))
                    return;
                var p = mapToItem(root, mouse.x, mouse.y);
                var x = Math.min(Math.max(p.x, 0), root.width);
                var y = Math.min(Math.max(p.y, 0), root.height);
                root.onUserMoveFilterPoint(Qt.point(x / root.width, y / root.height));
            }
        }
    }
}
