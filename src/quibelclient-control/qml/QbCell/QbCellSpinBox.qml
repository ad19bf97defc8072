import QtQuick 2.9
import QuibelClient.Control 1.0

QbCell {
    id: root

    readonly property real value: spinBox.valueOut
    property alias style: spinBox.style
    property alias styleDefault: spinBox.styleDefault
    property alias suffix: spinBox.suffix
    property alias confirmMode: spinBox.confirmMode
    property alias decimals: spinBox.decimals
    property alias valueIn: spinBox.valueIn
    property alias stepSizeIn: spinBox.stepSizeIn
    property alias fromIn: spinBox.fromIn
    property alias toIn: spinBox.toIn
    property alias suffixWidth: spinBox.suffixWidth
    property alias editable: spinBox.editable
    property alias text: spinBox.text

    signal userChangedValue(real value)

    grid.height: 2

    QbSpinBox {
        id: spinBox
        anchors.fill: parent
        anchors.margins: root.cellStyle.defaultMargin
        onUserChangedValue: root.userChangedValue(value)
    }
}
