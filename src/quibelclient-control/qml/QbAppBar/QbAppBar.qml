import QtQuick 2.9
import QtQuick.Layouts 1.1
import QuibelClient.Control 1.0

// The band across the top of the main window: a top row for menu and state buttons,
// and a navigation row whose layout takes the bar's own children.
Rectangle {
    id: root

    property QbAppBarStyle style: QbAppBarStyle {}
    property bool hideNavBar: false
    default property alias contents: content.children
    property alias topRowContents: topRow.children

    color: style.backgroundColor
    implicitHeight: style.topRowHeight + style.topMargin + style.rowSpace
                    + (hideNavBar ? 0 : style.rowHeight + style.bottomMargin)

    Rectangle {
        id: topRow
        anchors.top: parent.top
        anchors.topMargin: root.style.topMargin
        anchors.left: parent.left
        anchors.leftMargin: root.style.leftMargin
        anchors.right: parent.right
        anchors.rightMargin: root.style.rightMargin
        height: root.style.topRowHeight
        color: root.style.backgroundColor
    }

    Rectangle {
        id: navRow
        visible: !root.hideNavBar
        anchors.top: topRow.bottom
        anchors.topMargin: root.style.rowSpace
        anchors.left: parent.left
        anchors.leftMargin: root.style.leftMargin
        anchors.right: parent.right
        anchors.rightMargin: root.style.rightMargin
        height: root.style.rowHeight
        color: root.style.backgroundColor

        RowLayout {
            id: content
            anchors.fill: parent
            spacing: root.style.columnSpacing
            // Let go of the user's items before the layout goes.
            Component.onDestruction: content.data = []
        }
    }
}
