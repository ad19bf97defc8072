import QtQuick 2.9
import QuibelClient.Control 1.0

// A framed tile on a workspace's content; its user drives selection and frame.
Rectangle {
    id: root

    property bool isFrameVisible: false
    property bool isSelected: false
    property real borderSizeFactor: 1.0
    property QbWorkspaceItemStyle styleDefault: QbWorkspaceItemDefaultStyles.defaultStyle
    property QbWorkspaceItemStyle styleSelected: QbWorkspaceItemDefaultStyles.selectedStyle
    property QbWorkspaceItemStyle style: isSelected ? styleSelected : styleDefault
    default property alias contents: placeholder.children

    color: style.backgroundColor
    border.color: style.borderColor
    border.width: isFrameVisible ? style.borderWidth * borderSizeFactor : 0

    Rectangle {
        id: content
        anchors.fill: parent
        anchors.margins: root.border.width
        color: root.style.backgroundColor

        Item {
            id: placeholder
            anchors.fill: parent
        }
    }
}
