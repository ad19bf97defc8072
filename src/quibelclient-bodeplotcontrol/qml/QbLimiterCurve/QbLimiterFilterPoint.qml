import QtQuick 2.9
import QuibelClient.Control 1.0
import QuibelClient.BodeplotControl 1.0

Rectangle {
    id: root

    property QbLimiterFilterPointStyle style: QbLimiterFilterPointStyle {}
    property alias label: labelText.text

    width: style.width
    height: style.height
    radius: style.radius
    color: style.color

    QbText {
        id: labelText
        anchors.centerIn: parent
    }
}
