import QtQuick 2.9
import QtQuick.Window 2.2

// Shown while the program starts; no theme and no product controls exist yet.
Window {
    id: splash

    modality: Qt.ApplicationModal
    flags: Qt.SplashScreen
    visible: true
    color: "#FFFFFF"
    width: 640
    height: 360

    Image {
        anchors.fill: parent
        source: "splash.png"
    }

    // Fires once the event loop runs, i.e. after the main window is there.
    Timer {
        interval: 1
        running: true
        repeat: false
        onTriggered: splash.visible = false
    }

    Text {
        readonly property string test_key: "buildVersion"
        x: 65
        y: 230
        text: BUILD_VERSION
    }
}
