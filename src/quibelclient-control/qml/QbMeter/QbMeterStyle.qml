import QtQuick 2.9

QtObject {
    readonly property color backgroundColor: theme.gray09
    // Plain pixels, not design units.
    readonly property int defaultWidth: 12
    readonly property int defaultHeight: 80
}
