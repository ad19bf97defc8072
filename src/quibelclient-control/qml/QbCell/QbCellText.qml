import QtQuick 2.9
import QuibelClient.Control 1.0

// A read-only text: bottom-aligned in one row, centred in two, top-aligned otherwise.
QbCell {
    id: root

    property alias style: txt.style
    property alias styleDefault: txt.styleDefault
    property alias text: txt.text
    property alias font: txt.font
    property alias wrapMode: txt.wrapMode

    grid.height: 2

    QbText {
        id: txt
        anchors.fill: parent
        anchors.leftMargin: root.cellStyle.textLeftMargin
        anchors.rightMargin: root.cellStyle.textRightMargin
        padding: 0
        color: root.cellStyle.textColor
        elide: Text.ElideRight
        verticalAlignment: root.grid.height === 1 ? Text.AlignBottom : root.grid.height === 2 ? Text.AlignVCenter : Text.AlignTop
    }
}
