import QtQuick 2.6
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.Control 1.0

// A configuration group's speaker setting in detail: three preview tiles that pick the
// block, the large view of that block and its cells below. Every edit is one user action;
// what is shown comes back through the screen state.
Item {
    id: root

    readonly property string test_key: "configGroupPeqScreen"
    readonly property string test_screen: "configgrouppeq"

    QbEntityProxy {
        id: configGroupPeqScreenState
        entityAlias: APP.ALIAS_CONFIGGROUPPEQSCREENSTATE
    }

    readonly property var screenState: configGroupPeqScreenState.data
    readonly property string modeHint: screenState ? screenState.modeHint : ""
    readonly property bool editable: screenState ? screenState.isSpeakerSettingEditable : false
    readonly property string peqId: screenState && screenState.speakerSettingPeq ? screenState.speakerSettingPeq.id : ""
    readonly property string xOverId: screenState && screenState.speakerSettingXOver ? screenState.speakerSettingXOver.id : ""
    readonly property string peakLimiterId: screenState && screenState.speakerSettingPeakLimiter ? screenState.speakerSettingPeakLimiter.id : ""
    readonly property var delay: screenState ? screenState.speakerSettingXOverDelay : null

    function switchMode(mode) {
        userActions.switchToConfigGroupPeqScreen(screenState ? screenState.configGroupServerId : "", mode);
    }

    function frameColor(mode) {
        return root.modeHint == mode ? theme.accentColor2 : theme.gray09;
    }

    Item {
        id: leftPane
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.margins: theme.margin
        anchors.topMargin: theme.marginL
        anchors.leftMargin: theme.marginL
        width: theme.dp(160)

        Column {
            id: tileColumn
            width: parent.width
            spacing: theme.spacing

            QbText {
                text: root.screenState ? root.screenState.label : ""
                height: theme.dp(32)
                width: tileColumn.width
                elide: Text.ElideRight
            }
            QbText {
                text: APP.TEXT_CONFIGGROUP_PEQ
            }
            Rectangle {
                objectName: "peqTile"
                width: theme.dp(128)
                height: theme.dp(128)
                color: "transparent"
                border.width: theme.dp(2)
                border.color: root.frameColor(APP.KEY_CONFIGGROUPPEQ_MODE_PEQ)

                Bodeplot {
                    anchors.fill: parent
                    anchors.margins: theme.dp(2)
                    preview: true
                    showPEQ: true
                    peqId: root.peqId

                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: false
                        onClicked: root.switchMode(APP.KEY_CONFIGGROUPPEQ_MODE_PEQ)
                    }
                }
            }
            QbText {
                text: APP.TEXT_CONFIGGROUP_XOVER
            }
            Rectangle {
                objectName: "xoverTile"
                width: theme.dp(128)
                height: theme.dp(128)
                color: "transparent"
                border.width: theme.dp(2)
                border.color: root.frameColor(APP.KEY_CONFIGGROUPPEQ_MODE_XOVER)

                Bodeplot {
                    anchors.fill: parent
                    anchors.margins: theme.dp(2)
                    preview: true
                    showXOver: true
                    xOverId: root.xOverId

                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: false
                        onClicked: root.switchMode(APP.KEY_CONFIGGROUPPEQ_MODE_XOVER)
                    }
                }
            }
            QbText {
                text: APP.TEXT_CONFIGGROUP_PEAKLIMITER
            }
            Rectangle {
                objectName: "peakLimiterTile"
                width: theme.dp(128)
                height: theme.dp(128)
                color: "transparent"
                border.width: theme.dp(2)
                border.color: root.frameColor(APP.KEY_CONFIGGROUPPEQ_MODE_PEAKLIMITER)

                Limiter {
                    anchors.fill: parent
                    anchors.margins: theme.dp(2)
                    preview: true
                    showPeakLimiter: true
                    peakLimiterId: root.peakLimiterId

                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: false
                        onClicked: root.switchMode(APP.KEY_CONFIGGROUPPEQ_MODE_PEAKLIMITER)
                    }
                }
            }
        }
    }

    Item {
        anchors.top: parent.top
        anchors.left: leftPane.right
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: theme.margin

        Bodeplot {
            id: bodeplot
            objectName: "bodeplot"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.bottom: controls.top
            anchors.margins: theme.margin
            peqId: root.peqId
            xOverId: root.xOverId
            showPEQ: root.modeHint == APP.KEY_CONFIGGROUPPEQ_MODE_PEQ
            showXOver: root.modeHint == APP.KEY_CONFIGGROUPPEQ_MODE_XOVER
            visible: showPEQ || showXOver
            preview: !root.editable
            showAxis: true

            onPeqPointSelected: userActions.selectEqFilterPoint(id)
            onPeqPointChanged: userActions.setEqFilter(id, frequency, gain, quality)
            onXOverPointFrequencyChanged: userActions.setXOverFilterFrequency(
                root.screenState && root.screenState.speakerSettingXOver ? root.screenState.speakerSettingXOver.xOverFilterServerId : "",
                type, frequency)
        }

        Item {
            id: limiter
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.bottom: controls.top
            anchors.margins: theme.margin

            Limiter {
                objectName: "limiter"
                width: Math.min(parent.width, parent.height)
                height: width
                peakLimiterId: root.peakLimiterId
                showPeakLimiter: root.modeHint == APP.KEY_CONFIGGROUPPEQ_MODE_PEAKLIMITER
                visible: showPeakLimiter
                preview: !root.editable
                showAxis: true

                onPeakLimiterThresholdChanged: userActions.setPeakLimiterThreshold(
                    root.screenState && root.screenState.speakerSettingPeakLimiter
                        ? root.screenState.speakerSettingPeakLimiter.peakLimiterServerId : "",
                    threshold)
            }
        }

        Item {
            id: controls
            objectName: "controls"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: theme.margin
            height: filterPointControls.visible ? theme.dp(116)
                  : xOverFilterDetails.visible ? theme.dp(116)
                  : peakLimiterDetails.visible ? theme.dp(60) : 0

            PeqFilterDetails {
                id: filterPointControls
                objectName: "filterPointControls"
                anchors.fill: parent
                visible: root.editable && root.modeHint == APP.KEY_CONFIGGROUPPEQ_MODE_PEQ
                equalizerId: root.peqId
                supportsAllPass: true

                onPointSelected: userActions.selectEqFilterPoint(id)
                onTypeChanged: userActions.setEqFilterType(filterId, filterType)
                onBypassChanged: userActions.setEqFilterByPass(filterId, bypass)
                onFrequencyChanged: userActions.setEqFilterFrequency(filterId, frequency)
                onGainChanged: userActions.setEqFilterGain(filterId, gain)
                onQualityChanged: userActions.setEqFilterQuality(filterId, quality)
                onSlopeChanged: userActions.setEqFilterSlope(filterId, slopeId)
                onReset: userActions.resetEq(filterBankId)
                onBypassAllChanged: userActions.setEqBypass(filterBankId, bypass)
            }

            Item {
                id: xOverFilterDetails
                objectName: "xOverFilterDetails"
                anchors.fill: parent
                visible: root.editable && root.modeHint == APP.KEY_CONFIGGROUPPEQ_MODE_XOVER

                readonly property string serverId: xoverState.data ? xoverState.data.xOverFilterServerId : ""

                QbEntityProxy {
                    id: xoverState
                    entityId: root.xOverId
                }

                QbCellContainer {
                    QbCellLabel {
                        grid.row: 0; grid.column: 0; grid.width: 6; grid.height: 1
                        text: APP.TEXT_CONFIGGROUP_XOVER_HP
                    }
                    QbCellComboBox {
                        readonly property string test_key: "xover_hpType_edit"
                        grid.row: 1; grid.column: 0; grid.width: 3; grid.height: 2
                        visible: xoverState.data ? true : false
                        model: root.screenState ? root.screenState.xOverFilterTypes : []
                        currentIndexFromString: xoverState.data ? xoverState.data.hpTypeText : ""
                        onActivated: userActions.setXOverFilterType(xOverFilterDetails.serverId, APP.KEY_CONFIGGROUP_XOVER_HP, currentText)
                    }
                    QbCellSpinBox {
                        readonly property string test_key: "xover_hpFreq_edit"
                        grid.row: 1; grid.column: 3; grid.width: 3; grid.height: 2
                        visible: xoverState.data ? true : false
                        confirmMode: true
                        fromIn: APP.CONFIGGROUP_XOVER_HP_FREQ_MIN
                        toIn: APP.CONFIGGROUP_XOVER_HP_FREQ_MAX
                        valueIn: xoverState.data ? xoverState.data.hpFrequency : APP.CONFIGGROUP_XOVER_HP_FREQ_MIN
                        suffix: APP.CONFIGGROUP_XOVER_HP_FREQ_UNIT
                        onUserChangedValue: userActions.setXOverFilterFrequency(xOverFilterDetails.serverId, APP.KEY_CONFIGGROUP_XOVER_HP, value)
                    }
                    QbCellLabel {
                        grid.row: 3; grid.column: 0; grid.width: 6; grid.height: 1
                        text: APP.TEXT_CONFIGGROUP_XOVER_LP
                    }
                    QbCellComboBox {
                        readonly property string test_key: "xover_lpType_edit"
                        grid.row: 4; grid.column: 0; grid.width: 3; grid.height: 2
                        visible: xoverState.data ? true : false
                        model: root.screenState ? root.screenState.xOverFilterTypes : []
                        currentIndexFromString: xoverState.data ? xoverState.data.lpTypeText : ""
                        onActivated: userActions.setXOverFilterType(xOverFilterDetails.serverId, APP.KEY_CONFIGGROUP_XOVER_LP, currentText)
                    }
                    QbCellSpinBox {
                        readonly property string test_key: "xover_lpFreq_edit"
                        grid.row: 4; grid.column: 3; grid.width: 3; grid.height: 2
                        visible: xoverState.data ? true : false
                        confirmMode: true
                        fromIn: APP.CONFIGGROUP_XOVER_LP_FREQ_MIN
                        toIn: APP.CONFIGGROUP_XOVER_LP_FREQ_MAX
                        valueIn: xoverState.data ? xoverState.data.lpFrequency : APP.CONFIGGROUP_XOVER_LP_FREQ_MIN
                        suffix: APP.CONFIGGROUP_XOVER_LP_FREQ_UNIT
                        onUserChangedValue: userActions.setXOverFilterFrequency(xOverFilterDetails.serverId, APP.KEY_CONFIGGROUP_XOVER_LP, value)
                    }
                    QbCellLabel {
                        grid.row: 0; grid.column: 7; grid.width: 4; grid.height: 1
                        text: APP.TEXT_CONFIGGROUP_XOVER_DELAY
                    }
                    QbCellSpinBox {
                        readonly property string test_key: "xover_delay_edit"
                        grid.row: 1; grid.column: 7; grid.width: 4; grid.height: 2
                        visible: xoverState.data ? true : false
                        confirmMode: true
                        valueIn: root.delay ? root.delay.delay : APP.CONFIGGROUP_XOVER_DELAY_MIN
                        fromIn: APP.CONFIGGROUP_XOVER_DELAY_MIN
                        toIn: root.delay ? root.delay.delayMaxValue : APP.CONFIGGROUP_XOVER_DELAY_MIN
                        decimals: APP.CONFIGGROUP_XOVER_DELAY_DECIMALS
                        stepSizeIn: APP.CONFIGGROUP_XOVER_DELAY_STEPSIZE
                        suffix: root.delay ? root.delay.delayUnit : ""
                        onUserChangedValue: userActions.setDelay(root.delay ? root.delay.delayServerId : "", value)
                    }
                    QbCellComboBox {
                        readonly property string test_key: "xover_delayUnit_edit"
                        grid.row: 1; grid.column: 11; grid.width: 3; grid.height: 2
                        visible: xoverState.data ? true : false
                        model: root.delay ? root.delay.delayUnits : []
                        currentIndexFromString: root.delay ? root.delay.delayUnit : ""
                        onActivated: userActions.setDelayUnit(root.delay ? root.delay.delayServerId : "", currentText)
                    }
                    QbCellButton {
                        readonly property string test_key: "xover_delayBypass_edit"
                        grid.row: 1; grid.column: 14; grid.width: 3; grid.height: 2
                        visible: xoverState.data ? true : false
                        text: APP.TEXT_CONFIGGROUP_XOVER_DELAY_BYPASS_BUTTON
                        selectable: true
                        selected: root.delay ? root.delay.delayBypass : false
                        onClicked: userActions.setDelayBypass(root.delay ? root.delay.delayServerId : "",
                                                              !(root.delay && root.delay.delayBypass))
                    }
                    QbCellLabel {
                        grid.row: 3; grid.column: 7; grid.width: 3; grid.height: 1
                        text: APP.TEXT_CONFIGGROUP_XOVER_TRIM
                    }
                    QbCellSpinBox {
                        readonly property string test_key: "xover_trim_edit"
                        grid.row: 4; grid.column: 7; grid.width: 3; grid.height: 2
                        visible: xoverState.data ? true : false
                        confirmMode: true
                        valueIn: xoverState.data ? xoverState.data.trim : APP.CONFIGGROUP_XOVER_TRIM_MIN
                        fromIn: APP.CONFIGGROUP_XOVER_TRIM_MIN
                        toIn: APP.CONFIGGROUP_XOVER_TRIM_MAX
                        suffix: APP.CONFIGGROUP_XOVER_TRIM_SUFFIX
                        decimals: APP.CONFIGGROUP_XOVER_TRIM_DECIMALS
                        stepSizeIn: APP.CONFIGGROUP_XOVER_TRIM_STEPSIZE
                        onUserChangedValue: userActions.setXOverFilterTrim(xOverFilterDetails.serverId, value)
                    }
                    QbCellLabel {
                        grid.row: 3; grid.column: 10; grid.width: 3; grid.height: 1
                        text: APP.TEXT_CONFIGGROUP_XOVER_POLARITY
                    }
                    QbCellComboBox {
                        readonly property string test_key: "xover_polarity_edit"
                        grid.row: 4; grid.column: 10; grid.width: 3; grid.height: 2
                        visible: xoverState.data ? true : false
                        model: [APP.KEY_CONFIGGROUP_POLARITY_NORMAL, APP.KEY_CONFIGGROUP_POLARITY_INVERTED]
                        currentIndex: xoverState.data && xoverState.data.polarityInverted ? 1 : 0
                        onActivated: userActions.setXOverFilterPolarity(xOverFilterDetails.serverId, currentIndex == 1)
                    }
                }
            }

            Item {
                id: peakLimiterDetails
                objectName: "peakLimiterDetails"
                anchors.fill: parent
                visible: root.editable && root.modeHint == APP.KEY_CONFIGGROUPPEQ_MODE_PEAKLIMITER

                readonly property string serverId: root.screenState && root.screenState.speakerSettingPeakLimiter
                                                   ? root.screenState.speakerSettingPeakLimiter.peakLimiterServerId : ""

                QbEntityProxy {
                    id: peakLimiterState
                    entityId: root.peakLimiterId
                }

                QbCellContainer {
                    QbCellLabel {
                        grid.row: 0; grid.column: 0; grid.width: 4; grid.height: 1
                        text: APP.TEXT_CONFIGGROUP_PEAKLIMITER_BYPASS
                    }
                    QbCellButton {
                        readonly property string test_key: "peaklimiter_bypass_edit"
                        grid.row: 1; grid.column: 0; grid.width: 4; grid.height: 2
                        visible: peakLimiterState.data ? true : false
                        text: APP.TEXT_CONFIGGROUP_PEAKLIMITER_BYPASS_BUTTON
                        selectable: true
                        selected: peakLimiterState.data ? peakLimiterState.data.bypass : false
                        onClicked: {
                            if (peakLimiterState.data)
                                userActions.setPeakLimiterByPass(peakLimiterDetails.serverId, !peakLimiterState.data.bypass);
                        }
                    }
                    QbCellLabel {
                        grid.row: 0; grid.column: 4; grid.width: 4; grid.height: 1
                        text: APP.TEXT_CONFIGGROUP_PEAKLIMITER_THRESHOLD
                    }
                    QbCellSpinBox {
                        readonly property string test_key: "peaklimiter_threshold_edit"
                        grid.row: 1; grid.column: 4; grid.width: 4; grid.height: 2
                        visible: peakLimiterState.data ? true : false
                        confirmMode: true
                        valueIn: peakLimiterState.data ? peakLimiterState.data.threshold : APP.CONFIGGROUP_PEAKLIMITER_THRESHOLD_MIN
                        fromIn: APP.CONFIGGROUP_PEAKLIMITER_THRESHOLD_MIN
                        toIn: APP.CONFIGGROUP_PEAKLIMITER_THRESHOLD_MAX
                        suffix: APP.CONFIGGROUP_PEAKLIMITER_THRESHOLD_UNIT
                        onUserChangedValue: {
                            if (peakLimiterState.data)
                                userActions.setPeakLimiterThreshold(peakLimiterDetails.serverId, value);
                        }
                    }
                    QbCellLabel {
                        grid.row: 0; grid.column: 8; grid.width: 4; grid.height: 1
                        text: APP.TEXT_CONFIGGROUP_PEAKLIMITER_ATTACK
                    }
                    QbCellSpinBox {
                        readonly property string test_key: "peaklimiter_attack_edit"
                        grid.row: 1; grid.column: 8; grid.width: 4; grid.height: 2
                        visible: peakLimiterState.data ? true : false
                        confirmMode: true
                        valueIn: peakLimiterState.data ? peakLimiterState.data.attack : APP.CONFIGGROUP_PEAKLIMITER_ATTACK_MIN
                        fromIn: APP.CONFIGGROUP_PEAKLIMITER_ATTACK_MIN
                        toIn: APP.CONFIGGROUP_PEAKLIMITER_ATTACK_MAX
                        suffix: APP.CONFIGGROUP_PEAKLIMITER_ATTACK_UNIT
                        onUserChangedValue: {
                            if (peakLimiterState.data)
                                userActions.setPeakLimiterAttack(peakLimiterDetails.serverId, value);
                        }
                    }
                    QbCellLabel {
                        grid.row: 0; grid.column: 12; grid.width: 4; grid.height: 1
                        text: APP.TEXT_CONFIGGROUP_PEAKLIMITER_RELEASE
                    }
                    QbCellSpinBox {
                        readonly property string test_key: "peaklimiter_release_edit"
                        grid.row: 1; grid.column: 12; grid.width: 4; grid.height: 2
                        visible: peakLimiterState.data ? true : false
                        confirmMode: true
                        valueIn: peakLimiterState.data ? peakLimiterState.data.release : APP.CONFIGGROUP_PEAKLIMITER_RELEASE_MIN
                        fromIn: APP.CONFIGGROUP_PEAKLIMITER_RELEASE_MIN
                        toIn: APP.CONFIGGROUP_PEAKLIMITER_RELEASE_MAX
                        suffix: APP.CONFIGGROUP_PEAKLIMITER_RELEASE_UNIT
                        onUserChangedValue: {
                            if (peakLimiterState.data)
                                userActions.setPeakLimiterRelease(peakLimiterDetails.serverId, value);
                        }
                    }
                }
            }
        }
    }
}
