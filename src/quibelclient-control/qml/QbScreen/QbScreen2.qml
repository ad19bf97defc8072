import QtQuick 2.9
import QuibelClient.Control 1.0

// Backdrop of a client screen: a focus scope that lets presses on bare parts through.
QbScreenTemplate {
    id: root

    property QbScreenStyle style: QbScreenDefaultStyles.defaultStyle

    Rectangle {
        anchors.fill: parent
        color: root.style.backgroundColor
    }
}
