import QtQuick 2.9
import QuibelClient.Control 1.0

// A plain screen background; the module's QbScreen is QbScreen2.qml.
Rectangle {
    color: QbScreenDefaultStyles.defaultStyle.backgroundColor
}
