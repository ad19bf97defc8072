import QtQuick 2.9
import QuibelClient.Control 1.0
import QuibelClient.BodeplotControl 1.0

Rectangle {
    id: root

    property bool selected: false
    property bool errorFlag: false
    property QbBodeplotFilterPointStyle defaultStyle: QbBodeplotFilterPointStyle {}
    property QbBodeplotFilterPointSelectedStyle selectedStyle: QbBodeplotFilterPointSelectedStyle {}
    property QbBodeplotFilterPointErrorStyle errorStyle: QbBodeplotFilterPointErrorStyle {}
    // Selection wins over the error look.
    property QbBodeplotFilterPointStyle style: selected ? selectedStyle : (errorFlag ? errorStyle : defaultStyle)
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
