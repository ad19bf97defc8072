import QtQuick 2.6
import QuibelClient.Control 1.0

// An app-bar state button for the online state: green while online.
QbAppBarStateButton {
    id: root

    property bool online: false

    label: qsTr("Online")
    iconKey: root.online ? "online" : "offline"

    states: [
        State {
            when: root.online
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
