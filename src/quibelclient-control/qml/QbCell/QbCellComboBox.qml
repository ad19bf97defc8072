import QtQuick 2.9
import QuibelClient.Control 1.0

QbCell {
    id: root

    property alias model: comboBox.model
    property alias itemsDisplayed: comboBox.itemsDisplayed
    property alias editable: comboBox.editable
    property alias count: comboBox.count
    property alias currentIndex: comboBox.currentIndex
    property alias highlightedIndex: comboBox.highlightedIndex
    property alias currentText: comboBox.currentText
    property alias displayText: comboBox.displayText
    property alias currentIndexFromString: comboBox.currentIndexFromString

    signal accepted()
    signal activated(int index)
    signal highlighted(int index)

    grid.width: 2
    grid.height: 2

    QbComboBox {
        id: comboBox
        anchors.fill: parent
        anchors.margins: root.cellStyle.defaultMargin
        onAccepted: root.accepted()
        onActivated: root.activated(index)
        onHighlighted: root.highlighted(index)
    }
}
