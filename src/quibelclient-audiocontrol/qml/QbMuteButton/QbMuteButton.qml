import QtQuick 2.6
import QuibelClient.Control 1.0

// A push button that shows a mute state: red while muted. The host binds `mute`
// and handles `clicked`; a click changes nothing here.
QbButton {
    id: root

    property bool mute: false

    label: qsTr("MUTE")
    selectable: true
    selected: mute

    states: [
        State {
            when: root.mute
            PropertyChanges {
                target: root
                styleDefault: QbButtonDefaultStyles.redStyle
                styleHover: QbButtonDefaultStyles.redStyle
            }
        },
        State {
            when: !root.mute
            PropertyChanges {
                target: root
                styleDefault: QbButtonDefaultStyles.defaultStyle
                styleHover: QbButtonDefaultStyles.blueHoverStyle
            }
        }
    ]
}
