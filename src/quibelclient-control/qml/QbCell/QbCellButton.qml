import QtQuick 2.9
import QuibelClient.Control 1.0

QbCell {
    id: root

    property alias style: button.style
    property alias styleDefault: button.styleDefault
    property alias styleHover: button.styleHover
    property alias styleDisabled: button.styleDisabled
    property alias horizontalAlignment: button.horizontalAlignment
    property alias selectable: button.selectable
    property alias selected: button.selected
    property alias checkable: button.checkable
    property alias checked: button.checked
    property alias autoExclusive: button.autoExclusive
    property alias down: button.down
    property alias pressed: button.pressed
    property alias text: button.text

    signal clicked()

    grid.width: 2
    grid.height: 2

    QbButton {
        id: button
        anchors.fill: parent
        anchors.margins: root.cellStyle.defaultMargin
        onClicked: root.clicked()
    }
}
