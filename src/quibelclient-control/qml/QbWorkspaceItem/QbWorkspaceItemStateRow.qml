import QtQuick 2.9
import QuibelClient.Control 1.0

// A dark strip for state information; the user's items are its children.
Rectangle {
    id: root

    property QbWorkspaceItemStateRowStyle style: QbWorkspaceItemStateRowDefaultStyles.defaultStyle

    color: style.backgroundColor
    height: style.defaultHeight
}
