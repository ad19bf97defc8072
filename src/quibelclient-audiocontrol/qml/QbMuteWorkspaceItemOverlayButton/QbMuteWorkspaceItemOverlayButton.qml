import QtQuick 2.6
import QuibelClient.Control 1.0

// An overlay button of a workspace item for a mute state: red while muted.
QbWorkspaceItemOverlayButton {
    id: root

    property bool mute: false

    label: qsTr("Mute")

    states: [
        State {
            when: root.mute
            PropertyChanges {
                target: root
                styleDefault: QbWorkspaceItemOverlayButtonDefaultStyles.redStyle
                styleHover: QbWorkspaceItemOverlayButtonDefaultStyles.redStyle
            }
        },
        State {
            when: !root.mute
            PropertyChanges {
                target: root
                styleDefault: QbWorkspaceItemOverlayButtonDefaultStyles.defaultStyle
                styleHover: QbWorkspaceItemOverlayButtonDefaultStyles.blueHoverStyle
            }
        }
    ]
}
