import QtQuick 2.9
import QuibelClient.Control 1.0

// One cell of a form: places and sizes itself from its grid record, in units of its style.
Item {
    id: root

    property QbCellStyle cellStyleDefault: QbCellDefaultStyles.defaultStyle
    property QbCellStyle cellStyle: cellStyleDefault
    property QbCellStyle styleDefault: QbCellDefaultStyles.defaultStyle
    property QbCellGridProperties grid: QbCellGridProperties {}
    property bool showBoundingRect: false

    x: cellStyle.defaultWidth * grid.column
    y: cellStyle.defaultHeight * grid.row
    width: cellStyle.defaultWidth * grid.width
    height: cellStyle.defaultHeight * grid.height

    // Debug outline, above the content.
    Rectangle {
        anchors.fill: parent
        z: 10
        color: "transparent"
        border.color: root.cellStyle.boundingRectColor
        border.width: root.cellStyle.boundingRectBorderWidth
        visible: root.showBoundingRect
    }
}
