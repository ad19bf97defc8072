import QtQuick 2.6
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.Control 1.0
import QuibelClient.BodeplotControl 1.0

// The transfer curve of one group's peak limiter with its threshold point. Threshold and
// bypass are assigned at completion and on the entity's refresh, not bound.
QbBodeplot {
    id: root

    property real vpkAxisMin: APP.BODEPLOT_LIMITER_Y_VPK_AXIS_MIN
    property real vpkAxisMax: APP.BODEPLOT_LIMITER_Y_VPK_AXIS_MAX
    property real vpkRangeMin: APP.BODEPLOT_LIMITER_Y_VPK_RANGE_MIN
    property real vpkRangeMax: APP.BODEPLOT_LIMITER_Y_VPK_RANGE_MAX
    property bool preview: false
    property bool showPeakLimiter: false
    property alias peakLimiterId: peakLimiter.entityId

    signal peakLimiterThresholdChanged(real threshold)

    xAxisScale: QbBodeplotAxisScaleEnum.LINEAR
    xMinimum: APP.BODEPLOT_LIMITER_X_MIN
    xMaximum: APP.BODEPLOT_LIMITER_X_MAX
    xIncrement: APP.BODEPLOT_LIMITER_X_INCREMENT
    yAxisScale: QbBodeplotAxisScaleEnum.LOGARITHMIC
    yMinimum: root.vpkAxisMin
    yMaximum: root.vpkAxisMax
    yIncrement: 0
    // Input level in dB along the bottom, output level in peak volts up the side.
    xAxisUnit: APP.PEQ_GEQ_GAIN_UNIT
    yAxisUnit: APP.CONFIGGROUP_PEAKLIMITER_THRESHOLD_UNIT
    showAxis: !preview
    allowZoom: false
    dedicatedXAxisLine: false

    QbLimiterCurve {
        id: peakLimiterCurve

        // The limiter curve has no pressed state, so every refresh applies.
        function refreshCurve() {
            if (!peakLimiter.data)
                return;
            peakLimiterCurve.threshold = peakLimiter.data.threshold;
            peakLimiterCurve.bypass = peakLimiter.data.bypass;
        }

        xMinimum: root.vpkAxisMin
        xMaximum: root.vpkAxisMax
        yMinimum: root.vpkAxisMin
        yMaximum: root.vpkAxisMax
        visible: peakLimiter.data && root.showPeakLimiter ? true : false
        enabled: !root.preview
        hidePoints: root.preview
        thresholdMinimum: root.vpkRangeMin
        thresholdMaximum: root.vpkRangeMax
        label: APP.BODEPLOT_LIMITER_BOX_LABEL

        onUserChangedThreshold: root.peakLimiterThresholdChanged(threshold)

        QbEntityProxy {
            id: peakLimiter
        }

        Connections {
            target: peakLimiter.data ? peakLimiter.data : null
            function onRefresh() { peakLimiterCurve.refreshCurve(); }
        }

        Component.onCompleted: refreshCurve()
    }
}
