import QtQuick 2.9
import QuibelClient.Control 1.0

// A large sheet of one colour on which a workspace's content is laid out.
Rectangle {
    id: root

    property QbWorksheetStyle style: QbWorksheetDefaultStyles.defaultStyle

    width: style.defaultWidth
    height: style.defaultHeight
    color: style.backgroundColor
}
