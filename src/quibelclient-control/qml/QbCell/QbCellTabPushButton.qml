import QtQuick 2.9
import QuibelClient.Control 1.0

QbTabButton {
    topPadding: 2
    bottomPadding: 2
    height: parent ? parent.height : implicitHeight
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
}
