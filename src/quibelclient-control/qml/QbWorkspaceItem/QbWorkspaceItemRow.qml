import QtQuick 2.9
import QuibelClient.Control 1.0

// A plain strip of a workspace item with a separator at its foot.
Rectangle {
    id: root

    property QbWorkspaceItemRowStyle style: QbWorkspaceItemRowDefaultStyles.defaultStyle
    property alias showBottomLine: bottomLine.visible

    color: style.backgroundColor

    Rectangle {
        id: bottomLine
        anchors.bottom: parent.bottom
        width: parent.width
        height: theme.dp(1)
        color: theme.gray06
    }
}
