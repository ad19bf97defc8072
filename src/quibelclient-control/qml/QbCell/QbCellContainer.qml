import QtQuick 2.9
import QuibelClient.Control 1.0

// Holds the cells of a form and takes the size of their bounding box (from its origin).
Item {
    id: control

    property QbCellStyle cellStyleDefault: QbCellDefaultStyles.defaultStyle
    property QbCellStyle cellStyle: cellStyleDefault
    property bool showBoundingRect: false
    property bool showBoundingRectOfAllChildren: false

    width: childrenRect.width
    height: childrenRect.height

    // Direct children only: a nested container gets its own outline, its cells keep theirs.
    onShowBoundingRectOfAllChildrenChanged: {
        for (var i = 0; i < control.data.length; ++i) {
            var child = control.data[i];
            if (child.showBoundingRect !== undefined && child.showBoundingRect !== null)
                child.showBoundingRect = control.showBoundingRectOfAllChildren;
        }
    }
    Component.onCompleted: {
        if (control.showBoundingRectOfAllChildren)
            control.showBoundingRectOfAllChildrenChanged();
    }

    Rectangle {
        anchors.fill: parent
        z: 1
        color: "transparent"
        border.color: control.cellStyle.boundingRectColor
        border.width: control.cellStyle.boundingRectBorderWidth
        visible: control.showBoundingRect
    }
}
