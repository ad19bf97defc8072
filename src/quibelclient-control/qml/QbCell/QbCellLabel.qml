import QtQuick 2.9
import QuibelClient.Control 1.0

// A caption: its text in the top one or two rows, underlined unless one row high.
QbCell {
    id: root

    property bool showLine: grid.height !== 1
    property alias style: txt.style
    property alias styleDefault: txt.styleDefault
    property alias text: txt.text

    grid.height: 2

    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: root.cellStyle.textLeftMargin
        anchors.rightMargin: root.cellStyle.textRightMargin
        height: root.grid.height === 1 ? root.cellStyle.defaultHeight : 2 * root.cellStyle.defaultHeight

        QbText {
            id: txt
            anchors.fill: parent
            padding: 0
            color: root.cellStyle.labelTextColor
            verticalAlignment: root.grid.height === 1 ? Text.AlignBottom : Text.AlignVCenter
            elide: Text.ElideRight
        }
    }

    Rectangle {
        id: line
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: root.cellStyle.defaultMargin
        height: root.cellStyle.labelLineHeight
        color: root.cellStyle.labelLineColor
        visible: root.showLine
    }
}
