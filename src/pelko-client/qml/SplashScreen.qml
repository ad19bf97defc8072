import QtQuick 2.15
import QtQuick.Window 2.15

Window {
    id: splash
    title: "Helvanor VESK"
    width: 480
    height: 270
    flags: Qt.SplashScreen
    visible: true
    color: "#1e1e1e"

    Text {
        anchors.centerIn: parent
        text: "Helvanor VESK"
        color: "white"
        font.pixelSize: 32
    }
}
