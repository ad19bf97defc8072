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

    // The black version text stands on the picture's light band to its last character.
    function test_versionOnTheLightBand() {
        var component = Qt.createComponent("qrc:/SplashScreen.qml");
        var splash = component.createObject(null);
        tryCompare(splash, "visible", false, 1000);
        splash.visible = true;
        waitForRendering(splash.contentItem);
        var version = H.item(testCase, splash, "buildVersion");
        var right = Math.ceil(version.x + version.contentWidth);
        var bottom = Math.ceil(version.y + version.contentHeight);
        verify(right > version.x + 10, "no text width");
        var image = grabImage(splash.contentItem);
        // Past the end of the text and along the rows above and below its last characters.
        var points = [];
        for (var y = version.y; y <= bottom; y += 2)
            points.push([right + 2, y]);
        for (var x = right - 8; x <= right + 2; x += 2)
            points.push([x, version.y], [x, bottom]);
        for (var i = 0; i < points.length; ++i) {
            var p = points[i];
            var light = Math.min(image.red(p[0], p[1]), image.green(p[0], p[1]), image.blue(p[0], p[1]));
            verify(light > 200, "dark behind the text at " + p[0] + "," + p[1] + ": " + image.pixel(p[0], p[1]));
        }
        splash.destroy();
    }
}
