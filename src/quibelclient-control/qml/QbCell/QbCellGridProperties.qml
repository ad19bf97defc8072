import QtQuick 2.9

// A cell's place and size on the grid, in columns and rows.
QtObject {
    property int row: 0
    property int column: 0
    property real width: 1
    property real height: 1
}
