import QtQuick 2.6
import QtQuick.Layouts 1.1
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.Control 1.0

// One channel's line of the supervision table. Without live data (offline, or the amplifier
// in standby) two overlay cells stand in for the live columns, each exactly as wide as what it
// replaces, so every column stays under its header title.
Row {
    id: root

    property bool isOnline: false
    property bool isStandby: false
    // Online, and this amplifier's connection is not: its last values are no longer live.
    property bool isLost: false
    readonly property bool isLiveDataVisible: isOnline && !isStandby && !isLost
    property alias supervisionChannelStateId: supervisionChannelState.entityId

    readonly property var detail: supervisionChannelState.data
    readonly property string overlayText: isLost ? APP.TEXT_AMPLIFIER_LOST
                                         : isOnline && isStandby ? APP.TEXT_SUPERVISION_OVERLAY_STANDBY
                                                                 : APP.TEXT_SUPERVISION_OVERLAY_OFFLINE

    spacing: theme.spacing
    height: theme.amplifierTile.size.height

    function flag(name) {
        return detail ? detail[name] === true : false;
    }

    function levelText(d) {
        if (!d)
            return "";
        if (d.gain <= APP.AMPCHANNEL_GAIN_MIN)
            return String(APP.AMPCHANNEL_GAIN_MIN);
        return Number(d.gain).toFixed(1);
    }

    function impedanceText(d) {
        if (!d || !d.impedanceValid)
            return APP.TEXT_SUPERVISION_IMP_INVALID;
        if (d.impedance <= APP.CONFIGGROUP_LOADLIMIT_MAX)
            return Number(d.impedance).toFixed(1);
        return APP.TEXT_SUPERVISION_IMP_TOO_BIG;
    }

    // A never-lit cell with a centred label in it.
    component TextCell: SupervisionLed {
        id: cell
        property string labelText: ""
        property string labelKey: ""
        readonly property real labelImplicitWidth: label.implicitWidth
        QbLabel {
            id: label
            readonly property string test_key: cell.labelKey
            text: cell.labelText
            anchors.fill: parent
            horizontalAlignment: Text.AlignHCenter
            leftPadding: 0
        }
    }

    QbEntityProxy {
        id: supervisionChannelState
        entityId: ""
    }

    TextCell {
        width: theme.dp(32)
        labelKey: "inputRouting"
        labelText: root.detail ? root.detail.inputRouting : ""
    }
    TextCell {
        readonly property string test_key: "offlineStandbyOverlay"
        width: theme.dp(80)
        visible: !root.isLiveDataVisible
        active: root.isLost
        labelText: root.overlayText
    }
    QbMeter {
        readonly property string test_key: "inputVU"
        horizontal: true
        visible: root.isLiveDataVisible
        width: theme.dp(56)
        height: root.height
        valueMin: APP.AMPCHANNEL_INPUTVU_MIN
        valueMax: APP.AMPCHANNEL_INPUTVU_MAX
        valueMinYellow: APP.AMPCHANNEL_INPUTVU_MIN_YELLOW
        valueMinRed: APP.AMPCHANNEL_INPUTVU_MIN_RED
        value: root.detail ? root.detail.inputVU : APP.AMPCHANNEL_INPUTVU_MIN
    }
    SupervisionLed {
        readonly property string test_key: "clip"
        visible: root.isLiveDataVisible
        active: root.flag("clipFlag")
    }
    SupervisionLed {
        readonly property string test_key: "peqActive"
        green: true
        active: root.flag("peqActive")
    }
    SupervisionLed {
        readonly property string test_key: "geqActive"
        green: true
        active: root.flag("geqActive")
    }
    SupervisionLed {
        readonly property string test_key: "delayActive"
        green: true
        active: root.flag("delayActive")
    }
    TextCell {
        width: theme.dp(40)
        labelKey: "gain"
        labelText: root.levelText(root.detail)
    }
    SupervisionLed {
        readonly property string test_key: "mute"
        active: root.flag("mute")
    }
    TextCell {
        width: theme.dp(208)
        visible: !root.isLiveDataVisible
        active: root.isLost
        labelText: root.overlayText
    }
    QbMeter {
        readonly property string test_key: "output"
        horizontal: true
        visible: root.isLiveDataVisible
        width: theme.dp(56)
        height: root.height
        valueMin: APP.AMPCHANNEL_OUTPUTVU_MIN
        valueMax: APP.AMPCHANNEL_OUTPUTVU_MAX
        valueMinYellow: APP.AMPCHANNEL_OUTPUTVU_MIN_YELLOW
        valueMinRed: APP.AMPCHANNEL_OUTPUTVU_MIN_RED
        value: root.detail ? root.detail.outputVU : APP.AMPCHANNEL_OUTPUTVU_MIN
    }
    SupervisionLed {
        readonly property string test_key: "limit"
        visible: root.isLiveDataVisible
        active: root.flag("limitSummaryFlag")
    }
    SupervisionLed {
        readonly property string test_key: "open"
        visible: root.isLiveDataVisible
        active: root.flag("openFlag")
    }
    SupervisionLed {
        readonly property string test_key: "short"
        visible: root.isLiveDataVisible
        active: root.flag("shortFlag")
    }
    SupervisionLed {
        readonly property string test_key: "impValid"
        green: true
        visible: root.isLiveDataVisible
        active: root.flag("impedanceValid") && !root.flag("openFlag") && !root.flag("shortFlag")
    }
    TextCell {
        width: theme.dp(48)
        visible: root.isLiveDataVisible
        labelKey: "impedance"
        labelText: root.impedanceText(root.detail)
    }
    TextCell {
        id: speakerSettingCell
        width: Math.max(theme.dp(64), speakerSettingCell.labelImplicitWidth + theme.dp(8))
        labelKey: "speakerSetting"
        labelText: root.detail && root.detail.speakerSettingName !== "" ? root.detail.speakerSettingName : "-"
    }
}
