import QtQuick 2.9
import QtQuick.Window 2.2
import QtTest 1.2
import "ScreenHelpers.js" as H

// The control group strip on its own and fed by real VU and relative fader entities:
// links, readout, flags, MUTE, and the online rule of the meters.
TestCase {
    id: testCase
    name: "AudioView"
    when: windowShown

    property var made: []

    Window {
        id: stage
        width: 400
        height: 600
        visible: true
        color: "#123456"
    }

    function initTestCase() {
        stage.requestActivate();
        tryCompare(stage, "active", true);
    }

    function init() {
        fixture.resetState(true);
    }

    function cleanup() {
        for (var i = 0; i < made.length; ++i)
            made[i].destroy();
        made = [];
        entities.removeAll();
        wait(0);
    }

    function make(file, properties) {
        var component = Qt.createComponent("qrc:/" + file);
        verify(component.status === Component.Ready, component.errorString());
        var p = properties || {};
        p.height = 500;
        var object = component.createObject(stage.contentItem, p);
        verify(object !== null, file);
        made.push(object);
        wait(20);
        return object;
    }

    function test_linkWidths_data() {
        return [
            { tag: "none", geq: false, peq: false, delay: false },
            { tag: "one", geq: false, peq: true, delay: false },
            { tag: "two", geq: true, peq: false, delay: true },
            { tag: "three", geq: true, peq: true, delay: true }
        ];
    }
    function test_linkWidths(data) {
        var strip = make("AudioViewControl.qml", { showGeqLink: data.geq, showPeqLink: data.peq, showDelayLink: data.delay });
        var keys = ["geqFeature", "peqFeature", "delayFeature"];
        var shown = [data.geq, data.peq, data.delay];
        var count = shown.filter(function(s) { return s; }).length;
        var inner = strip.width - 2 * strip.border.width;
        var x = 0;
        for (var i = 0; i < 3; ++i) {
            var link = H.item(testCase, strip, keys[i]);
            compare(link.visible, shown[i], keys[i]);
            compare(link.test_enabled, String(shown[i]));
            if (!shown[i])
                continue;
            compare(link.width, inner / count, keys[i] + " width");
            compare(link.x, x, keys[i] + " place");
            x += link.width;
        }
        compare(link.parent.parent.height, theme.dp(36), "the row keeps its band");
    }

    function test_readout_data() {
        return [
            { tag: "fraction", gain: -12.46, text: "-12.5 dB" },
            { tag: "small", gain: -6.04, text: "-6.0 dB" },
            { tag: "zero", gain: 0, text: "0.0 dB" },
            { tag: "minimum", gain: -80, text: "-\u221E dB" },
            { tag: "below", gain: -95, text: "-\u221E dB" }
        ];
    }
    function test_readout(data) {
        var strip = make("AudioViewControl.qml", { gain: data.gain });
        compare(H.item(testCase, strip, "gain").text, data.text);
    }

    function test_unboundStripShowsBothFlags() {
        var strip = make("AudioViewControl.qml", {});
        compare(findChild(strip, "faderConsistentFlag").visible, true);
        compare(findChild(strip, "muteConsistentFlag").visible, true);
        verify(Qt.colorEqual(findChild(strip, "fader").extraTicksColor, theme.red01), "red ticks");
        var issues = 0;
        strip.groupSolveIssues.connect(function() { issues++; });
        mouseClick(findChild(strip, "faderConsistentFlag"));
        compare(issues, 1);
        strip.gainInconsistent = false;
        verify(Qt.colorEqual(findChild(strip, "fader").extraTicksColor, theme.green01), "green ticks");
    }

    function test_muteReportsTheNegation() {
        var strip = make("AudioViewControl.qml", {});
        var sent = [];
        strip.groupMuteChanged.connect(function(m) { sent.push(m); });
        mouseClick(H.item(testCase, strip, "mute"));
        mouseClick(H.item(testCase, strip, "mute"));
        compare(sent, [true, true]);
        strip.mute = true;
        mouseClick(H.item(testCase, strip, "mute"));
        compare(sent, [true, true, false]);
    }

    function test_linksEmit() {
        var strip = make("AudioViewControl.qml", { showGeqLink: true, showPeqLink: true, showDelayLink: true });
        var heard = [];
        strip.geqLinkClicked.connect(function() { heard.push("geq"); });
        strip.peqLinkClicked.connect(function() { heard.push("peq"); });
        strip.delayLinkClicked.connect(function() { heard.push("delay"); });
        mouseClick(H.item(testCase, strip, "delayFeature"));
        mouseClick(H.item(testCase, strip, "geqFeature"));
        mouseClick(H.item(testCase, strip, "peqFeature"));
        compare(heard, ["delay", "geq", "peq"]);
    }

    function test_meterFeed_data() {
        return [
            { tag: "offline", online: false, input: -80, output: -80, clip: false },
            { tag: "online", online: true, input: 3.5, output: -7, clip: true }
        ];
    }
    function test_meterFeed(data) {
        var vu = entities.create("VU", { input: 3.5, output: -7, inputClip: true, outputClip: true });
        var rf = entities.create("RelativeFader", { gain: -20, mute: true, gainConsistent: true, muteConsistent: false,
                                                    gainTicks: [-10, -30] });
        fixture.setState("online", data.online);
        var view = make("AudioView.qml", { vuStateId: vu, relativeFaderStateId: rf });
        compare(view.inputVU, data.input);
        compare(view.outputVU, data.output);
        compare(view.inputVUClip, data.clip);
        compare(view.outputVUClip, data.clip);
        compare(view.gain, -20, "the fader follows whatever the online state");
        compare(H.item(testCase, view, "gain").text, "-20.0 dB");
        compare(view.mute, true);
        compare(view.gainInconsistent, false);
        compare(view.muteInconsistent, true);
        compare(view.gainExtraTicks.length, 2);
        fixture.setState("online", !data.online);
        compare(view.inputVU, data.online ? -80 : 3.5, "follows the online state");
    }

    function test_missingEntities() {
        fixture.setState("online", true);
        var view = make("AudioView.qml", {});
        compare(view.inputVU, -80);
        compare(view.outputVUClip, false);
        compare(view.gain, 0);
        compare(view.mute, false);
        compare(view.gainInconsistent, false, "no flag while the fader entity is missing");
        compare(view.muteInconsistent, false);
        compare(findChild(view, "faderConsistentFlag").visible, false);
    }
}
