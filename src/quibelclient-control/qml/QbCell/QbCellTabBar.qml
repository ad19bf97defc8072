import QtQuick 2.9
import QtQuick.Controls 2.2
import QuibelClient.Control 1.0

// The tab buttons declared inside become the bar's tabs.
QbCell {
    id: root

    default property alias content: tabBar.contentData

    grid.height: 2

    TabBar {
        id: tabBar
        anchors.fill: parent
        padding: root.cellStyle.defaultMargin
        spacing: root.cellStyle.tabBarSpacing
        clip: true
        background: Rectangle { color: "transparent" }
    }
}
