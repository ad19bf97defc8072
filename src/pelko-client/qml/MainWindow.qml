import QtQuick 2.15
import QtQuick.Window 2.15

Window {
    title: "Helvanor VESK"
    width: 1280
    height: 800
    visible: true
    color: "#1e1e1e"

    Text {
        anchors.centerIn: parent
        text: "Helvanor VESK"
        color: "white"
        font.pixelSize: 24
    }
}
