import QtQuick 2.9
import QuibelClient.Control 1.0
import QuibelClient.FlyoutControl 1.0

// A flyout window: a panel with a header (title, pin or close icon) over content
// loaded from the window state's source. Pinned, it can be dragged by its panel.
// Without a window state it is hidden.
Rectangle {
    id: root

    property bool pinned: false
    property QbFlyoutWindowState windowState: null
    property alias mouseAreaDrag: ma.drag

    signal pin()
    signal popout()
    signal close()
    signal moved()

    x: windowState ? windowState.x : 0
    y: windowState ? windowState.y : 0
    visible: windowState ? windowState.visible : false
    implicitWidth: w.implicitWidth
    implicitHeight: w.implicitHeight
    color: "transparent"

    Rectangle {
        id: shadow
        x: 6
        y: 6
        width: w.width
        height: w.height
        color: "#CC000000"
    }

    Rectangle {
        id: w
        width: implicitWidth
        height: implicitHeight
        color: theme.gray03
        border.width: 1
        border.color: theme.gray09
        implicitWidth: theme.dp(200)
        implicitHeight: theme.dp(325)

        MouseArea {
            id: ma
            anchors.fill: parent
            drag.target: root.pinned ? root : null
            onReleased: root.moved()
        }

        // The unpinned flyout points at its anchor; a pinned window does not.
        QbIcon {
            id: icon
            key: "arrow_right"
            sizeClass: "XS"
            anchors.left: parent.right
            anchors.leftMargin: -theme.dp(8)
            anchors.top: parent.top
            anchors.topMargin: theme.dp(4)
            visible: !root.pinned
        }

        Rectangle {
            id: header
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: theme.dp(24)
            color: theme.accentColor1

            QbLabel {
                id: title
                text: root.windowState ? root.windowState.title : ""
                anchors.left: parent.left
                anchors.leftMargin: theme.dp(8)
                anchors.verticalCenter: parent.verticalCenter
            }

            QbIcon {
                id: headerIcon
                key: root.pinned ? "close" : "pin"
                sizeClass: "S"
                anchors.right: parent.right
                anchors.rightMargin: theme.dp(8)
                anchors.verticalCenter: parent.verticalCenter

                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        if (root.pinned)
                            root.close();
                        else
                            root.pin();
                    }
                }
            }
        }

        Loader {
            id: content
            // Read by the loaded content through its parent.
            property var flyoutWindowParams: root.windowState ? root.windowState.windowParams : undefined

            anchors.top: header.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            clip: true
            source: root.windowState ? root.windowState.source : ""
        }
    }
}
