import QtQuick 2.9
import QuibelClient.Control 1.0

// The one item declared inside becomes the container item that is dragged and zoomed.
QbWorkspaceBase {
    id: root

    property QbWorkspaceStyle style: QbWorkspaceDefaultStyles.defaultStyle
    default property alias contents: root.containerItem

    Rectangle {
        id: background
        anchors.fill: parent
        color: root.style.backgroundColor
    }
}
