import QtQuick 2.9
import QtTest 1.2
import "ScreenHelpers.js" as H

// The splash window: size, picture edge to edge, the version over it, gone once events run.
TestCase {
    id: testCase
    name: "Splash"
    when: windowShown

    function test_splash() {
        var component = Qt.createComponent("qrc:/SplashScreen.qml");
        verify(component.status === Component.Ready, component.errorString());
        var splash = component.createObject(null);
        compare(splash.width, 640);
        compare(splash.height, 360);
        compare(splash.modality, Qt.ApplicationModal);
        verify(splash.flags & Qt.SplashScreen);
        var version = H.item(testCase, splash, "buildVersion");
        compare(version.text, "1.0.0");
        compare(version.x, 65);
        compare(version.y, 230);
        var picture = version.parent.children[0];
        compare(picture.status, Image.Ready);
        compare(picture.sourceSize.width, 640);
        compare(picture.sourceSize.height, 360);
        tryCompare(picture, "width", 640);
        compare(picture.height, 360);
        // The 1 ms timer hides it at the first turn of the event loop, for good.
        tryCompare(splash, "visible", false, 1000);
        wait(50);
        compare(splash.visible, false);
        splash.destroy();
    }
}
