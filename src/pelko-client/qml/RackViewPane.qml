import QtQuick 2.6
import QuibelClient.Control 1.0

// The rack column on the left of every rack-showing screen: background, header and a column
// into which the host places its own slot items.
Rectangle {
    id: root

    default property alias contents: placeholder.children

    width: theme.rackView.width
    color: theme.rackView.backgroundColor
    clip: true

    Item {
        anchors.top: parent.top
        anchors.topMargin: theme.margin
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: theme.marginL
        anchors.rightMargin: theme.marginL
        height: theme.dp(32)

        QbIcon {
            key: APP.ICONKEY_RACK_SECTION
            sizeClass: APP.QBICON_SIZECLASS_SMALL
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
        }
        QbText {
            text: APP.TEXT_RACK_SECTION_TITLE
            textFormat: Text.PlainText
            anchors.left: parent.left
            anchors.leftMargin: theme.dp(32)
            anchors.verticalCenter: parent.verticalCenter
        }
        Rectangle {
            width: parent.width
            height: theme.dp(1)
            color: theme.gray05
            anchors.bottom: parent.bottom
        }
    }

    // Anchored to the pane's top: the first-rack spacing alone keeps it clear of the header.
    Column {
        id: placeholder
        anchors.top: parent.top
        anchors.topMargin: theme.rackView.spacingBeforeFirstRack
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: theme.rackView.spacingBetweenSlots
    }
}
