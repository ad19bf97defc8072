import QtQuick 2.6
import QtQuick.Window 2.2
import QtQuick.Layouts 1.1
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.Control 1.0

// Four exclusive routing buttons. The highlight follows `routing` only: a click reports the
// key and waits for the host to set it.
Item {
    id: root

    property string routing: ""

    signal changed(string mode)

    width: theme.dp(192)
    height: childrenRect.height

    Row {
        spacing: 0

        Repeater {
            model: [APP.KEY_CONFIGGROUP_INPUTROUTING_A, APP.KEY_CONFIGGROUP_INPUTROUTING_AB,
                    APP.KEY_CONFIGGROUP_INPUTROUTING_B, APP.KEY_CONFIGGROUP_INPUTROUTING_STEREO]

            delegate: QbButton {
                autoExclusive: true
                selectable: true
                label: modelData
                selected: root.routing === modelData
                width: theme.dp(64)
                onClicked: root.changed(modelData)
            }
        }
    }
}
