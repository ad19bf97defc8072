import QtQuick 2.9
import QuibelClient.Control 1.0

// The one item declared inside becomes the container item that is dragged and zoomed.
QbWorkspaceBase {
    id: root

    property QbWorkspaceStyle style: QbWorkspaceDefaultStyles.defaultStyle
    // The declared items; exactly one becomes the container item. Qt lets a second item
    // declared for a one-item property replace the first without a word, so the items
    // are collected here and more than one is refused with an error.
    default property list<Item> contents
    containerItem: contents.length === 1 ? contents[0] : null

    Component.onCompleted: {
        if (contents.length > 1)
            console.error("QbWorkspace takes one item, " + contents.length + " are declared: none is shown");
    }

    Rectangle {
        id: background
        anchors.fill: parent
        color: root.style.backgroundColor
    }
}
