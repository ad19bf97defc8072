import QtQuick 2.6
import QuibelClient.Control 1.0

// An app-bar state button for a mute state: red while muted.
QbAppBarStateButton {
    id: root

    property bool mute: false

    label: qsTr("Mute")
    iconKey: root.mute ? "mute_on" : "mute_off"

    states: [
        State {
            when: root.mute
            PropertyChanges {
                target: root
                styleDefault: QbAppBarStateButtonDefaultStyles.redStyle
                styleHover: QbAppBarStateButtonDefaultStyles.redStyle
            }
        },
        State {
            when: !root.mute
            PropertyChanges {
                target: root
                styleDefault: QbAppBarStateButtonDefaultStyles.defaultStyle
                styleHover: QbAppBarStateButtonDefaultStyles.blueHoverStyle
            }
        }
    ]
}
