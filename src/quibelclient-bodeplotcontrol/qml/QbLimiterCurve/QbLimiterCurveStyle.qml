import QtQuick 2.9

QtObject {
    property color curveColor: theme.accentColor1
    property real curveLineWidth: 2.5
    property color bypassCurveColor: theme.gray07
    property real bypassCurveLineWidth: 2.0
}
