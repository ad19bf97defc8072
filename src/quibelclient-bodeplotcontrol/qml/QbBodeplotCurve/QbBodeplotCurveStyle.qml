import QtQuick 2.9

QtObject {
    property color aggregatedCurveColor: theme.blue01
    property color aggregatedAreaColor: theme.blue01
    property color individualCurveColor: theme.gray02
    property color bypassCurveColor: theme.gray07
    property color selectedCurveColor: theme.accentColor1
    property real aggregatedCurveLineWidth: 2.0
    property real individualCurveLineWidth: 1.0
    property real bypassCurveLineWidth: 1.0
    property real selectedCurveLineWidth: 2.5
    property real areaSaturationNearAggregatedCurve: 0.8
    property real areaSaturationNearxAchsis: 0.1
}
