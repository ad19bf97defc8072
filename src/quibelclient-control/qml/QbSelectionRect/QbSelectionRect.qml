import QtQuick 2.9
import QuibelClient.Control 1.0

// An unfilled frame over a selected area; its user places and sizes it.
Rectangle {
    id: root

    property QbSelectionRectStyle style: QbSelectionRectDefaultStyles.defaultStyle

    color: style.backgroundColor
    opacity: style.opacity
    border.color: style.borderColor
    border.width: style.borderWidth
}
