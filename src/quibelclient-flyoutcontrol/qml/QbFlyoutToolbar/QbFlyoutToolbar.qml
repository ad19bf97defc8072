import QtQuick 2.9
import QuibelClient.Control 1.0
import QuibelClient.FlyoutControl 1.0

// The flyout toolbar: a column of items from the toolbar state, with an arrow at the
// right that points at the anchor. Without a state or items it is not shown.
Item {
    id: root

    property var toolbarState: null

    signal clicked(string key)

    x: toolbarState ? toolbarState.x : 0
    y: toolbarState ? toolbarState.y : 0
    visible: toolbarState ? toolbarState.visible && toolbarState.items.length > 0 : false
    implicitWidth: tb.implicitWidth
    implicitHeight: tb.implicitHeight

    Rectangle {
        id: shadow
        x: 4
        y: 4
        width: tb.width
        height: tb.height
        color: "#1E000000"
    }

    Rectangle {
        id: tb
        width: implicitWidth
        height: implicitHeight
        color: theme.gray08
        border.width: 1
        border.color: theme.gray09
        implicitWidth: c.width + 2 * border.width
        implicitHeight: c.height + 2 * border.width

        QbIcon {
            id: icon
            key: "arrow_right"
            sizeClass: "XS"
            anchors.left: parent.right
            anchors.leftMargin: -theme.dp(8)
            anchors.top: parent.top
            anchors.topMargin: theme.dp(16)
        }

        Column {
            id: c
            x: tb.border.width
            y: tb.border.width

            Repeater {
                model: root.toolbarState ? root.toolbarState.items : 0
                delegate: QbFlyoutToolbarItem {
                    label: modelData ? modelData.label : ""
                    iconKey: modelData ? modelData.iconKey : ""
                    windowHint: modelData ? modelData.windowHint : false
                    onClicked: root.clicked(modelData ? modelData.key : "")
                }
            }
        }
    }
}
