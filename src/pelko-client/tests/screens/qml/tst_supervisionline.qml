import QtQuick 2.9
import QtQuick.Window 2.2
import QtTest 1.2
import "ScreenHelpers.js" as H

// One channel line of the supervision table in a window of its own: the level and impedance
// texts, the placeholders without an entity, the offline and standby overlays, and that
// every column keeps its place and its height.
TestCase {
    id: testCase
    name: "SupervisionLine"
    when: windowShown

    property var line: null

    Window {
        id: stage
        width: 900
        height: 120
        visible: true
        color: "#123456"
    }

    function init() {
        var component = Qt.createComponent("qrc:/SupervisionChannelInfo.qml");
        verify(component.status === Component.Ready, component.errorString());
        line = component.createObject(stage.contentItem, { y: 10 });
        verify(line !== null);
    }

    function cleanup() {
        line.destroy();
        line = null;
        wait(0);
    }

    function test_levelText_data() {
        return [
            { tag: "no data", d: null, text: "" },
            { tag: "minimum", d: { gain: -80 }, text: "-80" },
            { tag: "below minimum", d: { gain: -95.5 }, text: "-80" },
            { tag: "just above minimum", d: { gain: -79.96 }, text: "-80.0" },
            { tag: "fraction", d: { gain: -12.5 }, text: "-12.5" },
            { tag: "zero", d: { gain: 0 }, text: "0.0" },
            { tag: "positive", d: { gain: 6 }, text: "6.0" }
        ];
    }
    function test_levelText(data) {
        compare(line.levelText(data.d), data.text);
    }

    function test_impedanceText_data() {
        return [
            { tag: "no data", d: null, text: "-" },
            { tag: "invalid", d: { impedanceValid: false, impedance: 8 }, text: "-" },
            { tag: "eight ohms", d: { impedanceValid: true, impedance: 8 }, text: "8.0" },
            { tag: "limit", d: { impedanceValid: true, impedance: 1000.0 }, text: "1000.0" },
            { tag: "above limit", d: { impedanceValid: true, impedance: 1000.01 }, text: "\u221E" }
        ];
    }
    function test_impedanceText(data) {
        compare(line.impedanceText(data.d), data.text);
    }

    function test_placeholdersWithoutEntity_data() {
        return [
            { tag: "empty id", id: "" },
            { tag: "unknown id", id: "{6f1c1c1e-0000-4000-8000-0000000000aa}" }
        ];
    }
    function test_placeholdersWithoutEntity(data) {
        line.isOnline = true;
        line.supervisionChannelStateId = data.id;
        compare(H.item(testCase, line, "inputRouting").text, "");
        compare(H.item(testCase, line, "gain").text, "");
        compare(H.item(testCase, line, "impedance").text, "-");
        compare(H.item(testCase, line, "speakerSetting").text, "-");
        compare(H.item(testCase, line, "inputVU").value, -40);
        compare(H.item(testCase, line, "output").value, -50);
        var lamps = ["clip", "peqActive", "geqActive", "delayActive", "mute", "limit", "open", "short", "impValid"];
        for (var i = 0; i < lamps.length; ++i)
            compare(H.item(testCase, line, lamps[i]).test_active, "false", lamps[i]);
    }

    function test_overlays_data() {
        return [
            { tag: "offline", online: false, standby: false, live: false, text: "offline" },
            { tag: "offline in standby", online: false, standby: true, live: false, text: "offline" },
            { tag: "online in standby", online: true, standby: true, live: false, text: "standby" },
            { tag: "online", online: true, standby: false, live: true, text: "" }
        ];
    }
    function test_overlays(data) {
        line.isOnline = data.online;
        line.isStandby = data.standby;
        compare(line.isLiveDataVisible, data.live);
        var overlay = H.item(testCase, line, "offlineStandbyOverlay");
        compare(overlay.visible, !data.live);
        var texts = H.visibleTexts(line).filter(function(t) { return t === "offline" || t === "standby"; });
        compare(texts, data.live ? [] : [data.text, data.text], "both overlay cells");
        var live = ["inputVU", "clip", "output", "limit", "open", "short", "impValid", "impedance"];
        for (var i = 0; i < live.length; ++i)
            compare(H.item(testCase, line, live[i]).visible, data.live, live[i]);
        var always = ["inputRouting", "peqActive", "geqActive", "delayActive", "gain", "mute", "speakerSetting"];
        for (var j = 0; j < always.length; ++j)
            compare(H.item(testCase, line, always[j]).visible, true, always[j]);
    }

    // The overlays are exactly as wide as the columns they replace.
    function test_columnsKeepTheirPlaces() {
        var keys = ["peqActive", "geqActive", "delayActive", "mute", "speakerSetting"];
        function places() {
            var xs = [];
            for (var i = 0; i < keys.length; ++i)
                xs.push(H.item(testCase, line, keys[i]).mapToItem(line, 0, 0).x);
            return xs;
        }
        line.isOnline = true;
        var livePlaces = places();
        var liveWidth = line.width;
        line.isOnline = false;
        compare(places(), livePlaces);
        compare(line.width, liveWidth);
        compare(livePlaces[0], theme.dp(32 + 8 + 56 + 8 + 16 + 8));
    }

    function test_heightFollowsTheLine() {
        line.isOnline = true;
        line.height = theme.dp(18);
        var keys = ["clip", "mute", "impValid", "inputVU", "output"];
        for (var i = 0; i < keys.length; ++i)
            compare(H.item(testCase, line, keys[i]).height, theme.dp(18), keys[i]);
        var clip = H.item(testCase, line, "clip");
        var p = clip.mapToItem(stage.contentItem, 0, clip.height / 2);
        verify(Qt.colorEqual(grabImage(stage.contentItem).pixel(p.x, p.y), "#000000"), "outline of a dark lamp");
        verify(Qt.colorEqual(grabImage(stage.contentItem).pixel(p.x + 8, p.y), "#123456"), "dark face");
    }
}
