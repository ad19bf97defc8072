import QtQuick 2.6
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.Control 1.0
import QuibelClient.BodeplotControl 1.0

// The frequency response of one group's PEQ and crossover pair. Gestures go up as signals;
// the curves take entity data only at completion and on the entity's refresh, never while
// the user holds a point.
QbBodeplot {
    id: root

    property bool preview: false
    property bool showPEQ: false
    property bool showXOver: false
    property alias peqId: peq.entityId
    property alias xOverId: xover.entityId

    signal peqPointSelected(string id)
    signal peqPointChanged(string id, real frequency, real gain, real quality)
    signal xOverPointFrequencyChanged(string type, real frequency)

    xMinimum: APP.PEQ_GEQ_FREQ_MIN
    xMaximum: APP.PEQ_GEQ_FREQ_MAX
    yMinimum: APP.PEQ_GAIN_VISUAL_MIN
    yMaximum: APP.PEQ_GAIN_VISUAL_MAX
    xAxisUnit: APP.PEQ_GEQ_FREQ_UNIT
    yAxisUnit: APP.PEQ_GEQ_GAIN_UNIT
    showAxis: !preview
    allowZoom: !preview

    QbBodeplotCurve {
        id: peqCurve

        function refreshCurve() {
            if (peqCurve.pressed)
                return;
            if (!peq || !peq.data || !peq.data.show)
                return;
            peqCurve.calculationItemsReference = peq.data.equalizerFilters;
        }

        visible: peq.data && root.showPEQ ? true : false
        xMinimum: root.xMinimum
        xMaximum: root.xMaximum
        yMinimum: root.yMinimum
        yMaximum: root.yMaximum
        enabled: !root.preview
        hidePoints: root.preview
        style: QbBodeplotCurveStyle {
            id: peqStyle
            selectedCurveColor: root.preview ? peqStyle.individualCurveColor : theme.accentColor1
            selectedCurveLineWidth: root.preview ? peqStyle.individualCurveLineWidth : 2.5
        }

        onUserSelectedFilterPoint: {
            if (!peq.data)
                return;
            var filter = peq.data.equalizerFilters[index];
            if (peq.data.selectedEqualizerFilterId != filter.id)
                root.peqPointSelected(filter.id);
        }
        onUserChangedFilterPoint: {
            if (!peq.data)
                return;
            var filter = peq.data.equalizerFilters[index];
            root.peqPointChanged(filter.eqFilterServerId, frequency, gain, quality);
        }

        QbEntityProxy {
            id: peq
        }

        Connections {
            target: peq.data ? peq.data : null
            function onRefresh() { peqCurve.refreshCurve(); }
            function onSelectedEqualizerFilterIdChanged() {
                // Every match is selected; no match leaves the curve's selection alone.
                for (var i = 0; i < peq.data.equalizerFilters.length; ++i) {
                    if (peq.data.equalizerFilters[i].id == peq.data.selectedEqualizerFilterId)
                        peqCurve.selectFilterPoint(i);
                }
            }
        }

        Component.onCompleted: refreshCurve()
    }

    QbBodeplotCurve {
        id: xOverCurve

        function refreshCurve() {
            if (xOverCurve.pressed)
                return;
            if (!xover || !xover.data)
                return;
            xOverCurve.refresh();
        }

        visible: xover.data && root.showXOver ? true : false
        enabled: !root.preview
        hidePoints: root.preview
        xMinimum: root.xMinimum
        xMaximum: root.xMaximum
        yMinimum: root.yMinimum
        yMaximum: root.yMaximum

        calculationItems: [
            QbBodeplotXOverFilter {
                freq: xover.data ? xover.data.lpFrequency : APP.PEQ_GEQ_FREQ_MIN
                type: xover.data ? xover.data.lpType : 0
                bypass: xover.data ? xover.data.bypass : false
                category: QbBodeplotXOverCategoryEnum.XOVERCATEGORY_LOPASS
                label: APP.KEY_CONFIGGROUP_XOVER_LP
            },
            QbBodeplotXOverFilter {
                freq: xover.data ? xover.data.hpFrequency : APP.PEQ_GEQ_FREQ_MIN
                type: xover.data ? xover.data.hpType : 0
                bypass: xover.data ? xover.data.bypass : false
                category: QbBodeplotXOverCategoryEnum.XOVERCATEGORY_HIPASS
                label: APP.KEY_CONFIGGROUP_XOVER_HP
            }
        ]

        onUserChangedFilterPoint: {
            if (index === 0)
                root.xOverPointFrequencyChanged(APP.KEY_CONFIGGROUP_XOVER_LP, frequency);
            else if (index === 1)
                root.xOverPointFrequencyChanged(APP.KEY_CONFIGGROUP_XOVER_HP, frequency);
        }

        QbEntityProxy {
            id: xover
        }

        Connections {
            target: xover.data ? xover.data : null
            function onRefresh() { xOverCurve.refreshCurve(); }
        }

        Component.onCompleted: refreshCurve()
    }
}
