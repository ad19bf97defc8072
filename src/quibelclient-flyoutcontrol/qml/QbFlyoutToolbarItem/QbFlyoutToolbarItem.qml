import QtQuick 2.9
import QuibelClient.Control 1.0
import QuibelClient.FlyoutControl 1.0

// One square button of the flyout toolbar: icon, caption and, for an item that
// opens a window, a small arrow.
Rectangle {
    id: root

    property QbFlyoutToolbarItemStyle style: QbFlyoutToolbarItemDefaultStyles.defaultStyle
    property QbFlyoutToolbarItemStyle styleDefault: QbFlyoutToolbarItemDefaultStyles.defaultStyle
    property QbFlyoutToolbarItemStyle styleHover: QbFlyoutToolbarItemDefaultStyles.hoverStyle
    property alias label: txt.text
    property alias iconKey: icon.key
    property alias windowHint: windowHintIcon.visible

    signal clicked()

    implicitWidth: theme.dp(48)
    implicitHeight: theme.dp(48)
    color: style.backgroundColor

    QbIcon {
        id: icon
        sizeClass: "S"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: theme.dp(4)
    }

    QbIcon {
        id: windowHintIcon
        key: "arrow_right"
        sizeClass: "XXS"
        anchors.right: parent.right
        anchors.rightMargin: theme.dp(4)
        anchors.verticalCenter: icon.verticalCenter
    }

    Text {
        id: txt
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: theme.dp(28)
        color: root.style.foregroundColor
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: root.clicked()
        // Leaving the hover state goes to the default slot, not back to the initial style
        // (exited comes after the state has been reverted).
        onExited: root.style = Qt.binding(function() { return root.styleDefault; })
    }

    states: State {
        name: "HOVER"
        when: mouseArea.containsMouse
        PropertyChanges { target: root; style: root.styleHover }
    }
}
