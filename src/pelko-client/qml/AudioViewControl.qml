import QtQuick 2.6
import QtQuick.Controls 1.4
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.AudioControl 1.0
import QuibelClient.Control 1.0
import Pelko.Enums 1.0

// The strip of one control group: title, feature links, meters, fader, readout and MUTE.
// It reads no model and calls no action: values come in through its properties, gestures
// leave as signals for the owner to answer.
Rectangle {
    id: root

    property bool showGeqLink: false
    property bool showPeqLink: false
    property bool showDelayLink: false
    property bool showGeqLinkSelected: false
    property bool showPeqLinkSelected: false
    property bool showDelayLinkSelected: false

    property alias label: labelField.text
    property alias inputVU: inputVUField.value
    property alias inputVUClip: inputVUField.clipIndicatorActive
    property alias inputVUMin: inputVUField.valueMin
    property alias inputVUMax: inputVUField.valueMax
    property alias outputVU: outputVUField.value
    property alias outputVUClip: outputVUField.clipIndicatorActive
    property alias outputVUMin: outputVUField.valueMin
    property alias outputVUMax: outputVUField.valueMax
    property alias gain: fader.value
    property alias gainMin: fader.minValue
    property alias gainMax: fader.maxValue
    property alias gainExtraTicks: fader.extraTicks
    property alias gainInconsistent: faderConsistentFlag.visible
    property alias mute: muteButton.mute
    property alias muteInconsistent: muteConsistentFlag.visible
    property alias highlightColor: header.color
    // Some of its amplifiers are lost (marked), or all of them: then the level it shows is the
    // project's, not what is heard.
    property bool lost: false
    property bool allLost: false

    signal groupGainChanged(real gainValue)
    signal groupMuteChanged(bool muteValue)
    signal groupSolveIssues()
    signal geqLinkClicked()
    signal peqLinkClicked()
    signal delayLinkClicked()

    function resetVU() {
        inputVUField.reset();
        outputVUField.reset();
    }

    width: theme.dp(152)
    color: theme.gray06
    border.width: lost ? theme.amplifierTile.lostSlot.borderWidth : theme.dp(1)
    border.color: lost ? theme.amplifierTile.lostSlot.borderColor : theme.gray04

    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: root.border.width
        height: theme.dp(32)
        color: theme.gray09

        QbText {
            id: labelField
            readonly property string test_key: "groupTitle"
            anchors.centerIn: parent
            width: parent.width
            clip: true
            elide: Text.ElideRight
            horizontalAlignment: TextInput.AlignHCenter
        }

        Rectangle {
            id: lostBadge
            visible: root.lost
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.rightMargin: theme.dp(2)
            width: lostMark.implicitWidth + theme.dp(8)
            height: parent.height - theme.dp(8)
            color: theme.amplifierTile.lostSlot.backgroundColor

            LostMark {
                id: lostMark
                anchors.centerIn: parent
            }
        }
    }

    Item {
        id: featureRow
        readonly property int countButtons: (root.showPeqLink ? 1 : 0) + (root.showDelayLink ? 1 : 0)
                                            + (root.showGeqLink ? 1 : 0)
        height: theme.dp(36)
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: root.border.width

        Row {
            anchors.fill: parent
            QbButton {
                id: featureButtonGeq
                readonly property string test_key: "geqFeature"
                readonly property string test_enabled: String(visible)
                width: parent.width / featureRow.countButtons
                label: APP.KEY_CONTROLGROUP_FEATURE_GEQ
                visible: root.showGeqLink
                selected: root.showGeqLinkSelected
                onClicked: root.geqLinkClicked()
            }
            QbButton {
                id: featureButtonPeq
                readonly property string test_key: "peqFeature"
                readonly property string test_enabled: String(visible)
                width: parent.width / featureRow.countButtons
                label: APP.KEY_CONTROLGROUP_FEATURE_PEQ
                visible: root.showPeqLink
                selected: root.showPeqLinkSelected
                onClicked: root.peqLinkClicked()
            }
            QbButton {
                id: featureButtonDelay
                readonly property string test_key: "delayFeature"
                readonly property string test_enabled: String(visible)
                width: parent.width / featureRow.countButtons
                label: APP.KEY_CONTROLGROUP_FEATURE_DELAY
                visible: root.showDelayLink
                selected: root.showDelayLinkSelected
                onClicked: root.delayLinkClicked()
            }
        }
    }

    Item {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: featureRow.bottom
        anchors.bottom: gainLabel.top
        anchors.margins: theme.margin

        QbFader {
            id: fader
            objectName: "fader"
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.bottomMargin: theme.marginL
            width: theme.dp(56)
            minValue: APP.CONTROLGROUP_GAIN_MIN
            maxValue: APP.CONTROLGROUP_GAIN_MAX
            showAxis: true
            audioColor: true
            extraTicksColor: root.gainInconsistent ? theme.red01 : theme.green01
            onUserChangedValue: root.groupGainChanged(value)

            Rectangle {
                id: faderConsistentFlag
                objectName: "faderConsistentFlag"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: parent.width
                height: theme.dp(8)
                color: theme.red01
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: false
                    onClicked: root.groupSolveIssues()
                }
            }
        }

        QbMeter {
            id: inputVUField
            objectName: "inputVU"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: theme.marginL
            anchors.right: outputVUField.left
            anchors.rightMargin: theme.margin
            height: 3 * (parent.height / 5)
            width: theme.dp(8)
            valueMin: APP.CONTROLGROUP_INPUTVU_MIN
            valueMax: APP.CONTROLGROUP_INPUTVU_MAX
            value: APP.CONTROLGROUP_INPUTVU_MIN
            valueMinYellow: APP.CONTROLGROUP_INPUTVU_MIN_YELLOW
            valueMinRed: APP.CONTROLGROUP_INPUTVU_MIN_RED
            clipIndicatorSupported: true
            clipIndicatorActive: false
        }

        QbMeter {
            id: outputVUField
            objectName: "outputVU"
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.bottomMargin: theme.marginL
            anchors.right: axis.left
            valueMin: APP.CONTROLGROUP_OUTPUTVU_MIN
            valueMax: APP.CONTROLGROUP_OUTPUTVU_MAX
            value: APP.CONTROLGROUP_OUTPUTVU_MIN
            valueMinYellow: APP.CONTROLGROUP_OUTPUTVU_MIN_YELLOW
            valueMinRed: APP.CONTROLGROUP_OUTPUTVU_MIN_RED
            clipIndicatorSupported: true
            clipIndicatorActive: false
        }

        QbAxis {
            id: axis
            anchors.right: parent.right
            anchors.margins: theme.dp(1)
            anchors.top: parent.top
            anchors.topMargin: outputVUField.paddingTop
            anchors.bottom: parent.bottom
            anchors.bottomMargin: outputVUField.paddingBottom + theme.marginL
            minValue: APP.CONTROLGROUP_OUTPUTVU_MIN
            maxValue: APP.CONTROLGROUP_OUTPUTVU_MAX
            tickCount: APP.CONTROLGROUP_OUTPUTVU_TICKCOUNT
        }

        QbText {
            anchors.top: inputVUField.bottom
            anchors.topMargin: -theme.marginS
            anchors.left: inputVUField.left
            anchors.right: inputVUField.right
            text: APP.TEXT_INPUTVU_SHORT
            textFormat: Text.PlainText
            font.pixelSize: theme.dp(8)
            horizontalAlignment: Text.AlignHCenter
        }

        QbText {
            anchors.top: outputVUField.bottom
            anchors.topMargin: -theme.marginS
            anchors.left: outputVUField.left
            anchors.right: outputVUField.right
            text: APP.TEXT_OUTPUTVU_SHORT
            textFormat: Text.PlainText
            font.pixelSize: theme.dp(8)
            horizontalAlignment: Text.AlignHCenter
        }
    }

    QbText {
        id: gainLabel
        readonly property string test_key: "gain"
        text: root.allLost ? APP.TEXT_AMPLIFIER_LOST : fader.labelText
        color: root.allLost ? theme.red01 : style.foregroundColor
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: muteButton.top
        height: theme.dp(32)
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    QbMuteButton {
        id: muteButton
        readonly property string test_key: "mute"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: theme.dp(8)
        onClicked: root.groupMuteChanged(!muteButton.mute)

        Rectangle {
            id: muteConsistentFlag
            objectName: "muteConsistentFlag"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            width: parent.width
            height: theme.dp(2)
            color: "orange"
        }
    }
}
