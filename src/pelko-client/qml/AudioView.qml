import QtQuick 2.6
import QtQuick.Controls 1.4
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.AudioControl 1.0
import QuibelClient.Control 1.0
import Pelko.Enums 1.0

// The audio view control fed by one control group's VU and relative fader. Meters are live
// only online; the fader and MUTE follow their entity whatever the online state.
AudioViewControl {
    id: root

    readonly property bool isOnline: applicationState.data ? applicationState.data.online === true : false
    property alias vuStateId: vuState.entityId
    property alias relativeFaderStateId: relativeFaderState.entityId

    // Below both meters' scales: empty meters.
    readonly property real silentLevel: -80

    // Nothing is known of what amplifiers that are lost play.
    readonly property bool metered: isOnline && !allLost && vuState.data !== null && vuState.data !== undefined
    inputVU: metered ? vuState.data.input : silentLevel
    inputVUClip: metered ? vuState.data.inputClip : false
    outputVU: metered ? vuState.data.output : silentLevel
    outputVUClip: metered ? vuState.data.outputClip : false
    gain: relativeFaderState.data ? relativeFaderState.data.gain : 0
    // No flags while the fader entity is still missing, rather than red on every strip.
    gainInconsistent: relativeFaderState.data ? !relativeFaderState.data.gainConsistent : false
    gainExtraTicks: relativeFaderState.data ? relativeFaderState.data.gainTicks : []
    mute: relativeFaderState.data ? relativeFaderState.data.mute : false
    muteInconsistent: relativeFaderState.data ? !relativeFaderState.data.muteConsistent : false

    QbEntityProxy {
        id: applicationState
        entityAlias: APP.ALIAS_APPLICATIONSTATE
    }

    QbEntityProxy {
        id: vuState
        entityId: ""
    }

    QbEntityProxy {
        id: relativeFaderState
        entityId: ""
    }
}
