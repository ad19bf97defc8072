import QtQuick 2.6
import QuibelClient.Control 1.0

// An app-bar state button for the online state: green while online, red with a count badge
// while online with amplifiers that are not.
QbAppBarStateButton {
    id: root

    property bool online: false
    // Amplifiers of the online project whose connection is not up.
    property int lostCount: 0
    readonly property bool warning: online && lostCount > 0

    label: qsTr("Online")
    iconKey: root.online ? "online" : "offline"
    // The badge's room after the label is kept whether it shows or not, so the cloud and the
    // label stay clear of it and nothing of the bar moves when it comes.
    trailingWidth: lostBadge.width + theme.dp(4)

    Rectangle {
        id: lostBadge
        objectName: "lostBadge"
        readonly property string test_text: lostText.text
        visible: root.warning
        anchors.right: parent.right
        anchors.rightMargin: root.style.labelMarginRight
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(height, lostText.implicitWidth + 6)
        height: 14
        radius: height / 2
        color: theme.yellow01

        Text {
            id: lostText
            anchors.centerIn: parent
            text: String(root.lostCount)
            color: theme.gray09
            font.pixelSize: 10
            font.bold: true
            textFormat: Text.PlainText
        }
    }

    states: [
        State {
            when: root.warning
            PropertyChanges {
                target: root
                styleDefault: QbAppBarStateButtonDefaultStyles.redStyle
                styleHover: QbAppBarStateButtonDefaultStyles.redStyle
            }
        },
        State {
            when: root.online && !root.warning
            PropertyChanges {
                target: root
                styleDefault: QbAppBarStateButtonDefaultStyles.greenStyle
                styleHover: QbAppBarStateButtonDefaultStyles.greenStyle
            }
        },
        State {
            when: !root.online
            PropertyChanges {
                target: root
                styleDefault: QbAppBarStateButtonDefaultStyles.defaultStyle
                styleHover: QbAppBarStateButtonDefaultStyles.blueHoverStyle
            }
        }
    ]
}
