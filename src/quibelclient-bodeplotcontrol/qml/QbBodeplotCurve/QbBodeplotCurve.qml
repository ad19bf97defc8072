import QtQuick 2.9
import QuibelClient.Control 1.0
import QuibelClient.BodeplotControl 1.0

QbBodeplotCurveTemplate {
    id: root

    property bool pressed: false
    // The markers' own switch, not the item's inherited enabled state.
    property bool enabled: true
    property bool hidePoints: false

    anchors.fill: parent
    style: QbBodeplotCurveStyle {}

    xMinimum: parent && parent.xMinimum !== undefined ? parent.xMinimum : 20
    xMaximum: parent && parent.xMaximum !== undefined ? parent.xMaximum : 20000
    yMinimum: parent && parent.yMinimum !== undefined ? parent.yMinimum : -18.0
    yMaximum: parent && parent.yMaximum !== undefined ? parent.yMaximum : 18

    Repeater {
        id: markers
        model: markers.enabled && !root.hidePoints ? root.filterPointModels : 0

        delegate: QbBodeplotFilterPoint {
            id: filterPoint
            x: root.width * modelData.point.x - width / 2
            y: root.height * modelData.point.y - height / 2
            selected: modelData.selected
            label: modelData.label
            errorFlag: modelData.errorFlag

            MouseArea {
                property point mousePressedPoint: Qt.point(0, 0)
                property real baseQuality: 0.0

                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                visible: root.enabled

                onPressed: {
                    mousePressedPoint = Qt.point(mouse.x, mouse.y);
                    root.pressed = true;
                    baseQuality = modelData.quality;
                    root.onUserSelectFilterPoint(modelData.index);
                }
                onPositionChanged: {
                    if (mouse.buttons & Qt.LeftButton) {
                        var p = mapToItem(root, mouse.x, mouse.y);
                        var x = Math.min(Math.max(p.x, 0), root.width);
                        var y = Math.min(Math.max(p.y, 0), root.height);
                        root.onUserMoveFilterPoint(modelData.index, Qt.point(x / root.width, y / root.height));
                    } else if (mouse.buttons & Qt.RightButton) {
                        // Always from the quality at the press and the whole travel since.
                        var sign = mouse.y > mousePressedPoint.y ? 1 : -1;
                        var change = Math.abs(mouse.y - mousePressedPoint.y) * sign;
                        root.onUserChangeFilterPointQuality(modelData.index, baseQuality, change);
                    }
                }
                onReleased: {
                    mousePressedPoint = Qt.point(0, 0);
                    baseQuality = 0;
                    root.pressed = false;
                }
            }
        }
    }
}
