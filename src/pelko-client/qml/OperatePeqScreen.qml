import QtQuick 2.6
import QtQuick.Controls 1.4
import QtQuick.Dialogs 1.1
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.AudioControl 1.0
import QuibelClient.Control 1.0
import QuibelClient.BodeplotControl 1.0
import Pelko.Enums 1.0
import QtQml 2.15

// One control group while operating: its strip on the left, the delay on top whenever the
// group has one, and the PEQ or GEQ of the group below it, by the mode the state holds.
Item {
    id: root

    readonly property string test_screen: "operatepeq"
    readonly property string test_key: "operatePeqScreen"
    readonly property bool test_screenReady: showContent

    readonly property var screenState: operatePeqScreenState.data
    readonly property var delay: screenState ? screenState.delay : null
    readonly property var equalizer: equalizerState.data
    readonly property bool showContent: screenState ? screenState.showContent === true : false

    QbEntityProxy {
        id: operatePeqScreenState
        entityAlias: APP.ALIAS_OPERATEPEQSCREENSTATE
    }

    QbEntityProxy {
        id: equalizerState
        entityId: root.screenState && root.screenState.equalizer ? String(root.screenState.equalizer.id) : ""
    }

    AudioView {
        id: cgov
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: theme.margin
        visible: root.showContent
        highlightColor: root.screenState && root.screenState.colorKey !== "" ? root.screenState.colorKey : theme.gray06
        label: root.screenState ? root.screenState.label : ""
        vuStateId: root.screenState && root.screenState.vU ? String(root.screenState.vU.id) : ""
        relativeFaderStateId: root.screenState && root.screenState.relativeFader ? String(root.screenState.relativeFader.id) : ""
        showGeqLink: root.screenState ? root.screenState.geqActive : false
        showPeqLink: root.screenState ? root.screenState.peqActive : false
        showDelayLink: root.screenState ? root.screenState.delayActive : false
        showGeqLinkSelected: root.screenState ? root.screenState.geqSelected : false
        showPeqLinkSelected: root.screenState ? root.screenState.peqSelected : false
        showDelayLinkSelected: root.screenState ? root.screenState.delaySelected : false

        onGeqLinkClicked: {
            if (root.screenState)
                userActions.switchToOperatePeqScreen(root.screenState.controlGroupServerId, APP.KEY_OPERATEPEQ_MODE_GEQ);
        }
        onPeqLinkClicked: {
            if (root.screenState)
                userActions.switchToOperatePeqScreen(root.screenState.controlGroupServerId, APP.KEY_OPERATEPEQ_MODE_PEQ);
        }
        onDelayLinkClicked: {
            if (root.screenState)
                userActions.switchToOperatePeqScreen(root.screenState.controlGroupServerId, APP.KEY_OPERATEPEQ_MODE_DELAY);
        }
        onGroupGainChanged: {
            if (root.screenState)
                userActions.setControlGroupGain(root.screenState.relativeFader.relativeFaderServerId, gainValue);
        }
        onGroupMuteChanged: {
            if (root.screenState)
                userActions.setControlGroupMute(root.screenState.relativeFader.relativeFaderServerId, muteValue);
        }
        onGroupSolveIssues: {
            if (root.screenState)
                userActions.resolveGroupErrors(root.screenState.controlGroupServerId);
        }
    }

    Column {
        id: delayView
        anchors.top: parent.top
        anchors.left: cgov.right
        anchors.right: parent.right
        anchors.margins: theme.margin
        spacing: theme.spacing
        visible: root.screenState ? root.showContent && root.screenState.delayActive === true : false

        QbCellContainer {
            readonly property string test_key: "delay"
            showBoundingRect: false
            showBoundingRectOfAllChildren: false

            QbCellLabel {
                grid { column: 0; row: 0; width: 3; height: 1 }
                text: APP.TEXT_OPERATEPEQ_DELAY_SECTION_TITLE
            }
            QbCell {
                grid { column: 0; row: 1; width: 4; height: 2 }

                Rectangle {
                    id: delayDragContainer
                    objectName: "delayTrack"
                    // The handle travels over the track less its own width.
                    readonly property real freeLength: width - delayHandle.width
                    readonly property real maximum: root.delay ? root.delay.delayMaxValue : 0
                    anchors.fill: parent
                    anchors.margins: parent.cellStyle.defaultMargin
                    color: theme.gray08

                    // A zero maximum or a track no wider than the handle has no scale: the
                    // handle rests at 0.
                    function positionOf(value) {
                        if (maximum <= 0 || freeLength <= 0)
                            return 0;
                        return Math.max(0, Math.min(freeLength, theme.convertRange(value, [0, maximum], [0, freeLength])));
                    }

                    QbButton {
                        id: delayHandle
                        objectName: "delayHandle"
                        width: theme.dp(32)
                        height: parent.height

                        QbIcon {
                            anchors.centerIn: parent
                            sizeClass: APP.QBICON_SIZECLASS_MEDIUM
                            key: APP.ICONKEY_OPERATEPEQ_DELAYHANDLE
                        }

                        MouseArea {
                            id: delayHandleArea
                            anchors.fill: parent
                            drag.target: delayHandle
                            drag.axis: Drag.XAxis
                            drag.minimumX: 0
                            drag.maximumX: Math.max(0, delayDragContainer.freeLength)
                            hoverEnabled: theme.hoverEnabled
                            // Only a held handle writes: a passing pointer must not change the
                            // amplifiers and dirty the project.
                            onPositionChanged: {
                                if (!pressed || !root.delay)
                                    return;
                                var maximum = delayDragContainer.maximum;
                                var free = delayDragContainer.freeLength;
                                if (maximum <= 0 || free <= 0)
                                    return;
                                var value = theme.convertRange(delayHandle.x, [0, free], [APP.OPERATEPEQ_DELAY_MIN, maximum]);
                                userActions.setDelay(root.delay.delayServerId,
                                                     Math.max(APP.OPERATEPEQ_DELAY_MIN, Math.min(maximum, value)));
                            }
                        }
                    }

                    // The handle follows the model again as soon as it is let go.
                    Binding {
                        target: delayHandle
                        property: "x"
                        value: delayDragContainer.positionOf(root.delay ? root.delay.delay : 0)
                        when: !delayHandleArea.pressed
                        restoreMode: Binding.RestoreNone
                    }
                }
            }
            QbCellSpinBox {
                id: delaySpinBox
                readonly property string test_key: "delay"
                grid { column: 4; row: 1; width: 3; height: 2 }
                confirmMode: true
                valueIn: root.delay ? root.delay.delay : APP.OPERATEPEQ_DELAY_MIN
                fromIn: APP.OPERATEPEQ_DELAY_MIN
                toIn: root.delay ? root.delay.delayMaxValue : APP.OPERATEPEQ_DELAY_MIN
                suffix: root.delay ? root.delay.delayUnit : ""
                onUserChangedValue: {
                    if (root.delay)
                        userActions.setDelay(root.delay.delayServerId, value);
                }
            }
            QbCellLabel {
                grid { column: 7; row: 0; width: 4; height: 1 }
                text: APP.TEXT_OPERATEPEQ_DELAY_DELAYUNIT
            }
            QbCell {
                grid { column: 7; row: 1; width: 4; height: 2 }
                Row {
                    id: delayUnits
                    x: parent.cellStyle.defaultMargin
                    y: parent.cellStyle.defaultMargin
                    Repeater {
                        model: [APP.KEY_DELAY_METER, APP.KEY_DELAY_FEET, APP.KEY_DELAY_MILLISECONDS]
                        QbButton {
                            objectName: "unit_" + modelData
                            autoExclusive: true
                            selectable: true
                            width: theme.dp(48)
                            label: modelData
                            selected: root.delay ? root.delay.delayUnit === modelData : false
                            onClicked: {
                                if (root.delay)
                                    userActions.setDelayUnit(root.delay.delayServerId, modelData);
                            }
                        }
                    }
                }
            }
            QbCellLabel {
                grid { column: 11; row: 0; width: 3; height: 1 }
                text: APP.TEXT_OPERATEPEQ_DELAY_BYPASS
            }
            QbCellButton {
                id: delayBypass
                readonly property string test_key: "bypass"
                grid { column: 11; row: 1; width: 3; height: 2 }
                text: APP.TEXT_OPERATEPEQ_DELAY_BYPASS_BUTTON
                selectable: true
                selected: root.delay ? root.delay.delayBypass : false
                onClicked: {
                    if (root.delay)
                        userActions.setDelayBypass(root.delay.delayServerId, !root.delay.delayBypass);
                }
            }
        }
    }

    QbBodeplot {
        id: bodeplot
        objectName: "bodeplot"
        property bool isInGEQMode: root.screenState ? root.screenState.geqSelected === true : false

        anchors.left: cgov.right
        anchors.top: delayView.visible ? delayView.bottom : parent.top
        anchors.bottom: isInGEQMode ? geqControls.top : filterPointControls.top
        anchors.right: parent.right
        anchors.margins: theme.margin
        visible: root.screenState ? root.showContent && (root.screenState.peqSelected || root.screenState.geqSelected) : false
        xMinimum: APP.OPERATEPEQ_BODEPLOT_FREQ_MIN
        xMaximum: APP.OPERATEPEQ_BODEPLOT_FREQ_MAX
        yMinimum: isInGEQMode ? APP.OPERATEPEQ_BODEPLOT_GAIN_GEQ_MIN : APP.OPERATEPEQ_BODEPLOT_GAIN_PEQ_MIN
        yMaximum: isInGEQMode ? APP.OPERATEPEQ_BODEPLOT_GAIN_GEQ_MAX : APP.OPERATEPEQ_BODEPLOT_GAIN_PEQ_MAX

        QbBodeplotCurve {
            id: curve
            objectName: "curve"
            enabled: !bodeplot.isInGEQMode
            hidePoints: bodeplot.isInGEQMode
            xMinimum: bodeplot.xMinimum
            xMaximum: bodeplot.xMaximum
            yMinimum: bodeplot.yMinimum
            yMaximum: bodeplot.yMaximum

            onUserSelectedFilterPoint: {
                if (!root.equalizer)
                    return;
                var filter = root.equalizer.equalizerFilters[index];
                if (filter && filter.id != root.equalizer.selectedEqualizerFilterId)
                    userActions.selectEqFilterPoint(filter.id);
            }
            onUserChangedFilterPoint: {
                if (!root.equalizer)
                    return;
                var filter = root.equalizer.equalizerFilters[index];
                if (filter)
                    userActions.setEqFilter(filter.eqFilterServerId, frequency, gain, quality);
            }

            Connections {
                target: root.equalizer ? root.equalizer : null
                // Held points keep their place: the next refresh after release re-reads.
                function onRefresh() {
                    if (!curve.pressed)
                        curve.calculationItemsReference = root.equalizer.equalizerFilters;
                }
                function onSelectedEqualizerFilterIdChanged() {
                    for (var i = 0; i < root.equalizer.equalizerFilters.length; ++i) {
                        if (root.equalizer.equalizerFilters[i].id == root.equalizer.selectedEqualizerFilterId)
                            curve.selectFilterPoint(i);
                    }
                }
            }
        }
    }

    PeqFilterDetails {
        id: filterPointControls
        height: theme.dp(116)
        anchors.left: cgov.right
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: theme.margin
        visible: root.screenState ? root.screenState.peqSelected === true : false
        equalizerId: root.screenState && root.screenState.equalizer ? String(root.screenState.equalizer.id) : ""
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
        id: geqControls
        objectName: "geqControls"
        anchors.left: cgov.right
        anchors.right: parent.right
        anchors.rightMargin: theme.margin
        anchors.bottom: parent.bottom
        height: root.height / 2
        visible: root.screenState ? root.showContent && root.screenState.geqSelected === true : false

        QbBodeplotAxis {
            visible: true
            anchors.right: geqFaders.left
            anchors.top: geqFaders.top
            anchors.bottom: geqFaders.bottom
            anchors.margins: theme.margin
            anchors.bottomMargin: theme.margin + theme.dp(56)
            anchors.rightMargin: theme.dp(0)
            width: theme.dp(16)
            scale: QbBodeplotAxisScaleEnum.LINEAR
            orientation: Qt.Vertical
            minimum: APP.GEQ_GAIN_MIN
            maximum: APP.GEQ_GAIN_MAX
            delta: APP.OPERATEPEQ_GEQFADERS_DELTA
        }

        Row {
            id: geqFaders
            anchors.top: parent.top
            anchors.topMargin: 0
            anchors.left: parent.left
            anchors.leftMargin: theme.dp(20)
            anchors.right: parent.right
            anchors.bottom: geqControlAll.top
            anchors.margins: theme.margin

            // Counted, not over the filters themselves: a filter's own "index" member would
            // hide the band's position in the list.
            Repeater {
                model: root.equalizer && root.equalizer.show ? root.equalizer.equalizerFilters.length : 0

                Item {
                    readonly property string test_key: "geq_" + index
                    readonly property var modelData: root.equalizer ? root.equalizer.equalizerFilters[index] : null
                    // The row is cut for the graphic equaliser's 31 bands.
                    width: (geqControls.width - theme.dp(20)) / 31
                    height: parent.height

                    QbFader {
                        id: fader
                        readonly property string test_key: "gain"
                        anchors.fill: parent
                        anchors.bottomMargin: theme.dp(56)
                        exponential: false
                        minValue: APP.GEQ_GAIN_MIN
                        maxValue: APP.GEQ_GAIN_MAX
                        value: modelData ? modelData.gain : 0
                        audioColor: true
                        doubleClickResetSupported: true
                        onUserChangedValue: {
                            if (modelData)
                                userActions.setGeqFilterPointGain(modelData.eqFilterServerId, value);
                        }
                    }
                    QbText {
                        anchors.top: fader.bottom
                        anchors.topMargin: theme.marginM
                        anchors.left: fader.left
                        anchors.right: fader.right
                        text: modelData ? Math.round(modelData.freq) : ""
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        font.pixelSize: theme.dp(8)
                    }
                    QbButton {
                        readonly property string test_key: "bypass"
                        anchors.bottom: parent.bottom
                        width: fader.width
                        label: fader.width > theme.dp(56) ? APP.TEXT_OPERATEPEQ_GEQ_BYPASS_BUTTON
                                                           : APP.TEXT_OPERATEPEQ_GEQ_BYPASS_BUTTON_SHORT
                        selectable: true
                        selected: modelData ? modelData.bypassFilter : false
                        onClicked: {
                            if (modelData)
                                userActions.setGeqFilterPointBypass(modelData.eqFilterServerId, !modelData.bypassFilter);
                        }
                    }
                }
            }
        }

        Item {
            id: geqControlAll
            height: theme.dp(32)
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottomMargin: theme.dp(8)

            QbButton {
                id: geqBypassAllButton
                readonly property string test_key: "geqBypassAll"
                x: theme.dp(20)
                y: theme.dp(0)
                label: APP.TEXT_OPERATEPEQ_GEQ_BYPASSALL_BUTTON
                selectable: true
                selected: root.equalizer ? root.equalizer.bypass : false
                onClicked: {
                    if (root.equalizer)
                        userActions.setEqBypass(root.equalizer.eqBankServerId, !root.equalizer.bypass);
                }
            }
            QbButton {
                readonly property string test_key: "geqFlattenAll"
                anchors.left: geqBypassAllButton.right
                anchors.leftMargin: theme.dp(8)
                y: theme.dp(0)
                label: APP.TEXT_OPERATEPEQ_GEQ_FLATTEN_BUTTON
                onClicked: flattenGeqConfirm.open()

                ConfirmDialog {
                    id: flattenGeqConfirm
                    text: APP.TEXT_OPERATEPEQ_GEQ_FLATTEN_BUTTON_CONFIRM
                    supportCancel: false
                    onYes: {
                        if (root.equalizer)
                            userActions.resetEq(root.equalizer.eqBankServerId);
                    }
                }
            }
        }
    }
}
