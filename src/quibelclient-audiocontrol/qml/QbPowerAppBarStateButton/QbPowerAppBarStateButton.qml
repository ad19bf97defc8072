import QtQuick 2.6
import QuibelClient.Control 1.0

// An app-bar state button for the power state: green while on, an orange line while
// the reported state is not consistent.
QbAppBarStateButton {
    id: root

    property bool power: false
    property bool powerConsistent: false

    label: qsTr("Power")
    iconKey: root.power ? "power_on" : "power_off"

    states: [
        State {
            when: root.power
            PropertyChanges {
                target: root
                styleDefault: QbAppBarStateButtonDefaultStyles.greenStyle
                styleHover: QbAppBarStateButtonDefaultStyles.greenStyle
            }
        },
        State {
            when: !root.power
            PropertyChanges {
                target: root
                styleDefault: QbAppBarStateButtonDefaultStyles.defaultStyle
                styleHover: QbAppBarStateButtonDefaultStyles.blueHoverStyle
            }
        }
    ]

    // The host reports the power state as not settled yet.
    Rectangle {
        id: consistentFlag
        width: root.width
        height: theme.dp(2)
        anchors.right: root.right
        anchors.bottom: root.bottom
        color: "orange"
        visible: !root.powerConsistent
    }
}
