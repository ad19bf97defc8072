import QtQuick 2.9
import QuibelClient.Control 1.0

QbCell {
    id: root

    property alias style: textField.style
    property alias styleDefault: textField.styleDefault
    property alias text: textField.text
    property alias confirmMode: textField.confirmMode
    property alias value: textField.value
    property alias verticalAlignment: textField.verticalAlignment
    property alias horizontalAlignment: textField.horizontalAlignment
    property alias maximumLength: textField.maximumLength
    property alias validator: textField.validator

    signal userChangedValue(string text)

    grid.height: 2

    QbTextField {
        id: textField
        anchors.fill: parent
        anchors.margins: root.cellStyle.defaultMargin
        leftPadding: root.cellStyle.defaultPadding
        onUserChangedValue: root.userChangedValue(text)
    }
}
