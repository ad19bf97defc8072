import QtQuick 2.6
import QtQuick.Layouts 1.1
import QtQuick.Controls 2.2
import QuibelClient.Control 1.0

// A scrollable strip of fixed-width group tabs with an add button at its right end. It holds
// no group state: it shows the model and reports clicks.
Rectangle {
    id: root

    property alias tabs: tabRepeater.model
    property var selectedTabId
    property bool showAddButton: false
    property int addButtonLimit: 16

    signal tabSelected(var tabId)
    signal tabAdd()

    color: "transparent"
    implicitHeight: Math.max(theme.dp(32), tabRepeater.count > 0 && tabRepeater.itemAt(0) ? tabRepeater.itemAt(0).height : 0)

    TabBar {
        id: tabBar
        anchors.top: root.top
        anchors.left: root.left
        anchors.right: root.right
        anchors.bottom: root.bottom
        anchors.rightMargin: addTabButton.visible ? addTabButton.width : 0
        clip: true
        spacing: 0
        contentWidth: theme.dp(128)
        background: Rectangle { color: "transparent" }

        contentItem: ListView {
            model: tabBar.contentModel
            currentIndex: tabBar.currentIndex
            spacing: tabBar.spacing
            orientation: ListView.Horizontal
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.HorizontalFlick
            snapMode: ListView.NoSnap
            highlightMoveDuration: 0
            highlightRangeMode: ListView.ApplyRange
            preferredHighlightBegin: 0
            preferredHighlightEnd: width - theme.dp(256)
        }

        Repeater {
            id: tabRepeater

            delegate: QbTabButton {
                id: tabBtn
                implicitWidth: theme.dp(128)
                width: theme.dp(128)
                text: modelData.label
                checkable: true
                autoExclusive: true
                checked: modelData.tabId == root.selectedTabId
                onClicked: root.tabSelected(modelData.tabId)
            }
        }
    }

    QbButton {
        id: addTabButton
        readonly property string test_key: "addTab"

        anchors.right: root.right
        width: theme.dp(32)
        label: ""
        visible: root.showAddButton && (root.tabs ? root.tabs.length : 0) < root.addButtonLimit
        styleDefault: QbButtonStyle {
            readonly property color backgroundColor: "transparent"
            readonly property real borderWidth: theme.dp(0)
            readonly property color borderColor: "transparent"
            readonly property color foregroundColor: theme.gray02
            readonly property bool bottomLineVisible: false
        }
        styleHover: QbButtonStyle {
            readonly property color backgroundColor: theme.accentColor2
            readonly property real borderWidth: theme.dp(0)
            readonly property color borderColor: "transparent"
            readonly property color foregroundColor: theme.gray01
            readonly property bool bottomLineVisible: false
        }
        onClicked: root.tabAdd()

        QbIcon {
            anchors.centerIn: parent
            key: APP.ICONKEY_TABLIST_ADD
            colorKey: addTabButton.style === addTabButton.styleHover ? "gray01" : "gray02"
        }
    }

    Rectangle {
        width: root.width
        height: theme.dp(1)
        color: theme.gray05
        anchors.bottom: root.bottom
    }
}
