import QtQuick 2.6
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.Control 1.0

// The filter editor below a PEQ plot: a button per filter of the bank, the picked filter's
// values and the two bank-wide commands. Nothing is changed here: every edit leaves as a
// signal with the server id of the filter or the bank, and the display follows the entities.
Item {
    id: root

    property alias equalizerId: equalizerState.entityId
    property bool supportsAllPass: false

    signal pointSelected(string id)
    signal typeChanged(string filterId, string filterType)
    signal bypassChanged(string filterId, bool bypass)
    signal frequencyChanged(string filterId, real frequency)
    signal gainChanged(string filterId, real gain)
    signal qualityChanged(string filterId, string quality)
    signal slopeChanged(string filterId, string slopeId)
    signal reset(string filterBankId)
    signal bypassAllChanged(string filterBankId, bool bypass)

    function iconKeyOf(typeKey) {
        if (typeKey === APP.KEY_PEQ_FILTERTYPE_HP)
            return "highpass";
        if (typeKey === APP.KEY_PEQ_FILTERTYPE_LS)
            return "lowshelf";
        if (typeKey === APP.KEY_PEQ_FILTERTYPE_PEQ)
            return "bandpass";
        if (typeKey === APP.KEY_PEQ_FILTERTYPE_HS)
            return "highshelf";
        if (typeKey === APP.KEY_PEQ_FILTERTYPE_LP)
            return "lowpass";
        if (typeKey === APP.KEY_PEQ_FILTERTYPE_AP)
            return "allpass";
        return "";
    }

    height: theme.dp(116)

    QbEntityProxy {
        id: equalizerState
    }

    QbEntityProxy {
        id: selectedEqFilterState
        entityId: equalizerState.data ? equalizerState.data.selectedEqualizerFilterId : ""
    }

    QbCellContainer {
        id: cells

        readonly property bool picked: selectedEqFilterState.data ? true : false
        readonly property string typeKey: picked ? selectedEqFilterState.data.typeKey : ""
        readonly property string slopeKey: picked ? selectedEqFilterState.data.slopeKey : ""
        readonly property bool isShelf: picked && (typeKey == APP.KEY_PEQ_FILTERTYPE_HS || typeKey == APP.KEY_PEQ_FILTERTYPE_LS)
        readonly property bool showGain: picked && (typeKey == APP.KEY_PEQ_FILTERTYPE_PEQ || typeKey == APP.KEY_PEQ_FILTERTYPE_LS
                                                    || typeKey == APP.KEY_PEQ_FILTERTYPE_HS)
        readonly property bool showSlope: picked && (typeKey == APP.KEY_PEQ_FILTERTYPE_HS || typeKey == APP.KEY_PEQ_FILTERTYPE_LS
                                                     || typeKey == APP.KEY_PEQ_FILTERTYPE_HP || typeKey == APP.KEY_PEQ_FILTERTYPE_LP)
        readonly property bool showPeqQuality: picked && typeKey == APP.KEY_PEQ_FILTERTYPE_PEQ
        readonly property bool showQuality: picked && slopeKey == APP.KEY_PEQ_SLOPE_12
                                            && (typeKey == APP.KEY_PEQ_FILTERTYPE_HP || typeKey == APP.KEY_PEQ_FILTERTYPE_LP
                                                || typeKey == APP.KEY_PEQ_FILTERTYPE_AP)
        readonly property bool showOrder: picked && typeKey == APP.KEY_PEQ_FILTERTYPE_AP
        readonly property string filterServerId: picked ? selectedEqFilterState.data.eqFilterServerId : ""

        QbCellLabel {
            grid.column: 0; grid.row: 0; grid.width: 3; grid.height: 1
            text: APP.TEXT_PEQ_FLATTEN
        }
        QbCellButton {
            readonly property string test_key: "peq_flatten"
            grid.column: 0; grid.row: 1; grid.width: 3; grid.height: 2
            text: APP.TEXT_PEQ_FLATTEN_BUTTON
            onClicked: flattenPeqConfirm.open()

            ConfirmDialog {
                id: flattenPeqConfirm
                text: APP.TEXT_PEQ_FLATTEN_BUTTON_CONFIRM
                supportCancel: false
                onYes: {
                    if (equalizerState.data)
                        root.reset(equalizerState.data.eqBankServerId);
                }
            }
        }
        QbCellLabel {
            grid.column: 0; grid.row: 3; grid.width: 3; grid.height: 1
            text: APP.TEXT_PEQ_BYPASSALL
        }
        QbCellButton {
            readonly property string test_key: "peq_bypass_all"
            grid.column: 0; grid.row: 4; grid.width: 3; grid.height: 2
            text: APP.TEXT_PEQ_BYPASSALL_BUTTON
            selectable: true
            selected: equalizerState.data ? equalizerState.data.bypass : false
            onClicked: {
                if (equalizerState.data)
                    root.bypassAllChanged(equalizerState.data.eqBankServerId, !equalizerState.data.bypass);
            }
        }

        QbCellLabel {
            grid.column: 4; grid.row: 0; grid.width: 6; grid.height: 1
            text: APP.TEXT_PEQ_EQ
        }
        QbCell {
            readonly property string test_key: "peq_eqselection"
            grid.column: 4; grid.row: 1; grid.width: 6; grid.height: 1

            Row {
                x: parent.cellStyle.defaultMargin
                y: parent.cellStyle.defaultMargin

                Repeater {
                    id: filterPointRepeater
                    model: equalizerState.data ? equalizerState.data.equalizerFilters : 0

                    delegate: QbButton {
                        readonly property string test_key: "peq_eqselection_" + modelData.index
                        autoExclusive: true
                        selectable: true
                        width: theme.dp(24)
                        label: modelData.index
                        selected: cells.picked && selectedEqFilterState.data.id == modelData.id
                        onClicked: root.pointSelected(modelData.id)
                    }
                }
            }
        }

        QbCellLabel {
            grid.column: 4; grid.row: 3; grid.width: 6; grid.height: 1
            text: APP.TEXT_PEQ_BYPASS
            visible: cells.picked
        }
        QbCellButton {
            readonly property string test_key: "peq_eq_bypass_edit"
            grid.column: 4; grid.row: 4; grid.width: 3; grid.height: 2
            text: APP.TEXT_PEQ_BYPASS_BUTTON
            visible: cells.picked
            selectable: true
            selected: cells.picked ? selectedEqFilterState.data.bypass : false
            onClicked: {
                if (cells.picked)
                    root.bypassChanged(cells.filterServerId, !selectedEqFilterState.data.bypass);
            }
        }

        QbCellLabel {
            grid.column: 7; grid.row: 3; grid.width: 6; grid.height: 1
            text: APP.TEXT_PEQ_TYPE
            visible: cells.picked
        }
        QbCell {
            readonly property string test_key: "peq_eq_type_edit"
            grid.column: 7; grid.row: 4; grid.width: 6; grid.height: 1
            visible: cells.picked

            Row {
                x: parent.cellStyle.defaultMargin
                y: parent.cellStyle.defaultMargin

                Repeater {
                    model: {
                        var keys = [APP.KEY_PEQ_FILTERTYPE_HP, APP.KEY_PEQ_FILTERTYPE_LS, APP.KEY_PEQ_FILTERTYPE_PEQ,
                                    APP.KEY_PEQ_FILTERTYPE_HS, APP.KEY_PEQ_FILTERTYPE_LP];
                        if (root.supportsAllPass)
                            keys.push(APP.KEY_PEQ_FILTERTYPE_AP);
                        return keys;
                    }

                    delegate: QbButton {
                        id: typeButton
                        readonly property string test_key: "peq_eq_type_edit_" + modelData
                        autoExclusive: true
                        selectable: true
                        width: theme.dp(32)
                        label: ""
                        selected: cells.picked && cells.typeKey == modelData
                        onClicked: {
                            if (cells.picked)
                                root.typeChanged(cells.filterServerId, modelData);
                        }

                        QbIcon {
                            anchors.centerIn: typeButton
                            key: root.iconKeyOf(modelData)
                        }
                    }
                }
            }
        }

        QbCellLabel {
            grid.column: 12; grid.row: 3; grid.width: 6; grid.height: 1
            text: APP.TEXT_PEQ_FREQUENCY
            visible: cells.picked
        }
        QbCellSpinBox {
            readonly property string test_key: "peq_eq_freq_edit"
            grid.column: 12; grid.row: 4; grid.width: 3; grid.height: 2
            visible: cells.picked
            confirmMode: true
            valueIn: cells.picked ? selectedEqFilterState.data.freq : APP.PEQ_GEQ_FREQ_MIN
            fromIn: APP.PEQ_GEQ_FREQ_MIN
            toIn: APP.PEQ_GEQ_FREQ_MAX
            suffix: " " + APP.PEQ_GEQ_FREQ_UNIT
            onUserChangedValue: {
                if (cells.picked)
                    root.frequencyChanged(cells.filterServerId, value);
            }
        }

        QbCellLabel {
            grid.column: 15; grid.row: 3; grid.width: 6; grid.height: 1
            text: APP.TEXT_PEQ_GAIN
            visible: cells.showGain
        }
        QbCellSpinBox {
            readonly property string test_key: "peq_eq_gain_edit"
            grid.column: 15; grid.row: 4; grid.width: 3; grid.height: 2
            visible: cells.picked && cells.typeKey != APP.KEY_PEQ_FILTERTYPE_HP && cells.typeKey != APP.KEY_PEQ_FILTERTYPE_LP
                     && cells.typeKey != APP.KEY_PEQ_FILTERTYPE_AP
            confirmMode: true
            valueIn: cells.picked ? selectedEqFilterState.data.gain : APP.PEQ_GAIN_MIN
            fromIn: APP.PEQ_GAIN_MIN
            toIn: APP.PEQ_GAIN_MAX
            suffix: " " + APP.PEQ_GEQ_GAIN_UNIT
            onUserChangedValue: {
                if (cells.picked)
                    root.gainChanged(cells.filterServerId, value);
            }
        }

        QbCellLabel {
            grid.column: cells.isShelf ? 18 : 15; grid.row: 3; grid.width: 6; grid.height: 1
            text: APP.TEXT_PEQ_SLOPE
            visible: cells.showSlope
        }
        QbCell {
            readonly property string test_key: "peq_eq_slope_edit"
            grid.column: cells.isShelf ? 18 : 15; grid.row: 4; grid.width: 3; grid.height: 2
            visible: cells.showSlope

            Row {
                id: slopeRow
                anchors.fill: parent
                anchors.margins: parent.cellStyle.defaultMargin

                Repeater {
                    model: [APP.KEY_PEQ_SLOPE_6, APP.KEY_PEQ_SLOPE_12]

                    delegate: QbButton {
                        readonly property string test_key: "peq_eq_slope_edit_" + modelData
                        autoExclusive: true
                        selectable: true
                        width: slopeRow.width / 2
                        label: modelData + " " + APP.PEQ_SLOPE_UNIT
                        selected: cells.picked && cells.slopeKey == modelData
                        onClicked: {
                            if (cells.picked)
                                root.slopeChanged(cells.filterServerId, modelData);
                        }
                    }
                }
            }
        }

        QbCellLabel {
            grid.column: 15; grid.row: 3; grid.width: 6; grid.height: 1
            text: APP.TEXT_PEQ_ORDER
            visible: cells.showOrder
        }
        QbCell {
            readonly property string test_key: "peq_eq_order_edit"
            grid.column: 15; grid.row: 4; grid.width: 3; grid.height: 2
            visible: cells.showOrder

            Row {
                id: orderRow
                anchors.fill: parent
                anchors.margins: parent.cellStyle.defaultMargin

                Repeater {
                    model: [APP.KEY_PEQ_ORDER_FIRST, APP.KEY_PEQ_ORDER_SECOND]

                    delegate: QbButton {
                        readonly property string test_key: "peq_eq_order_edit_" + modelData
                        autoExclusive: true
                        selectable: true
                        width: orderRow.width / 2
                        label: modelData == APP.KEY_PEQ_ORDER_FIRST ? APP.TEXT_PEQ_ORDER_FIRST : APP.TEXT_PEQ_ORDER_SECOND
                        selected: cells.picked && cells.slopeKey == modelData
                        onClicked: {
                            if (cells.picked)
                                root.slopeChanged(cells.filterServerId, modelData);
                        }
                    }
                }
            }
        }

        QbCellLabel {
            grid.column: 18; grid.row: 3; grid.width: 6; grid.height: 1
            text: APP.TEXT_PEQ_QUALITY
            visible: cells.showPeqQuality || cells.showQuality
        }
        QbCellSpinBox {
            readonly property string test_key: "peq_eq_quality_edit"
            grid.column: 18; grid.row: 4; grid.width: 3; grid.height: 2
            visible: cells.showPeqQuality
            confirmMode: true
            decimals: 1
            stepSizeIn: 0.1
            valueIn: cells.picked ? selectedEqFilterState.data.quality : APP.PEQ_QUALITYPEQ_MIN
            fromIn: APP.PEQ_QUALITYPEQ_MIN
            toIn: APP.PEQ_QUALITYPEQ_MAX
            onUserChangedValue: {
                if (cells.picked)
                    root.qualityChanged(cells.filterServerId, value);
            }
        }
        QbCellSpinBox {
            readonly property string test_key: "peq_eq_quality2_edit"
            grid.column: 18; grid.row: 4; grid.width: 3; grid.height: 2
            visible: cells.showQuality
            confirmMode: true
            decimals: 1
            stepSizeIn: 0.1
            valueIn: cells.picked ? selectedEqFilterState.data.quality : APP.PEQ_QUALITY_MIN
            fromIn: APP.PEQ_QUALITY_MIN
            toIn: APP.PEQ_QUALITY_MAX
            onUserChangedValue: {
                if (cells.picked)
                    root.qualityChanged(cells.filterServerId, value);
            }
        }
    }
}
