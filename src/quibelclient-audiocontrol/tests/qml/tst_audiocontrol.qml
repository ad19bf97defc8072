import QtQuick 2.6
import QtTest 1.2
import QuibelClient.Control 1.0
import QuibelClient.AudioControl 1.0

TestCase {
    id: testCase
    name: "AudioControl"
    width: 400
    height: 200
    when: windowShown
    // The buttons take pointer input: the test window must be shown.
    visible: true

    Component { id: muteButton; QbMuteButton {} }
    Component { id: muteAppBar; QbMuteAppBarStateButton {} }
    Component { id: powerAppBar; QbPowerAppBarStateButton {} }
    Component { id: onlineAppBar; QbOnlineOfflineAppBarStateButton {} }
    Component { id: muteOverlay; QbMuteWorkspaceItemOverlayButton { width: 80; height: 32 } }
    Component { id: spyComponent; SignalSpy { signalName: "clicked" } }

    // The five kinds: their flag, label, icon keys, colours when on, and where the
    // face and the bottom line are read (y counted from the bottom edge).
    readonly property var kinds: [
        { tag: "QbMuteButton", component: muteButton, flag: "mute", label: "MUTE", offKey: "", onKey: "", offFace: "#505050",
          onFace: "#8d3b25", onLine: "#cb2008", lineFromBottom: 3 },
        { tag: "QbMuteAppBarStateButton", component: muteAppBar, flag: "mute", label: "Mute", offFace: "#191919",
          offKey: "mute_off", onKey: "mute_on", onFace: "#8d3b25", onLine: "#cb2008", lineFromBottom: 3 },
        { tag: "QbPowerAppBarStateButton", component: powerAppBar, flag: "power", label: "Power", offFace: "#191919",
          offKey: "power_off", onKey: "power_on", onFace: "#416e29", onLine: "#52ad22", lineFromBottom: 3 },
        { tag: "QbOnlineOfflineAppBarStateButton", component: onlineAppBar, flag: "online", label: "Online", offFace: "#191919",
          offKey: "offline", onKey: "online", onFace: "#416e29", onLine: "#52ad22", lineFromBottom: 3 },
        { tag: "QbMuteWorkspaceItemOverlayButton", component: muteOverlay, flag: "mute", label: "Mute", offFace: "#3c3c3c",
          offKey: "", onKey: "", onFace: "#8d3b25", onLine: "#cb2008", lineFromBottom: 3 },
    ]

    function init() {
        mouseMove(testCase, width - 1, height - 1);
    }

    function make(data, properties) {
        var b = createTemporaryObject(data.component, testCase, properties || {});
        verify(b);
        // Power buttons start inconsistent; the orange line would cover the bottom rows.
        if (b.hasOwnProperty("powerConsistent"))
            b.powerConsistent = true;
        return b;
    }
    // The face is read near the right top corner, clear of label, icon and border.
    function face(b) {
        return grabImage(b).pixel(b.width - 4, 4);
    }
    function line(b, data) {
        return grabImage(b).pixel(b.width - 6, b.height - data.lineFromBottom);
    }
    function iconOf(item) {
        for (var i = 0; i < item.children.length; ++i) {
            var c = item.children[i];
            if (c.hasOwnProperty("sizeClass"))
                return c;
            var inner = iconOf(c);
            if (inner)
                return inner;
        }
        return null;
    }

    function test_kinds_data() {
        return kinds;
    }

    // Off: the library's default look (the face of its default style, no line), the off
    // key, blue under the pointer; on: the on colours with their line, also under the pointer.
    function test_kinds(data) {
        var b = make(data);
        compare(b.label, data.label);
        compare(b[data.flag], false);
        verify(Qt.colorEqual(face(b), data.offFace), "off face " + face(b));
        verify(!Qt.colorEqual(line(b, data), data.onLine));
        if (data.offKey !== "") {
            compare(b.iconKey, data.offKey);
            var icon = iconOf(b);
            verify(icon);
            tryCompare(icon, "status", Image.Ready);
        }

        mouseMove(b, b.width / 2, b.height / 2);
        tryVerify(function() { return Qt.colorEqual(face(b), "#042E5A"); }, 2000, "off hover face");
        mouseMove(testCase, width - 1, height - 1);

        b[data.flag] = true;
        if (data.onKey !== "") {
            compare(b.iconKey, data.onKey);
            tryCompare(iconOf(b), "status", Image.Ready);
        }
        tryVerify(function() { return Qt.colorEqual(face(b), data.onFace); }, 2000, "on face");
        verify(Qt.colorEqual(line(b, data), data.onLine), "on line " + line(b, data));
        mouseMove(b, b.width / 2, b.height / 2);
        wait(0);
        verify(Qt.colorEqual(face(b), data.onFace), "on hover face " + face(b));
        compare(b.styleHover, b.styleDefault);

        b[data.flag] = false;
        tryVerify(function() { return Qt.colorEqual(face(b), "#042E5A"); }, 2000, "off again under the pointer");
    }

    // A click is reported and changes no flag, in either state.
    function labelOf(item) {
        for (var i = 0; i < item.children.length; ++i) {
            var c = item.children[i];
            if (c.text === "Online")
                return c;
            var inner = labelOf(c);
            if (inner)
                return inner;
        }
        return null;
    }
    function rectIn(item, b) {
        var p = item.mapToItem(b, 0, 0);
        return { x: p.x, y: p.y, w: item.width, h: item.height };
    }
    function apart(r, s) {
        return r.x + r.w <= s.x || s.x + s.w <= r.x || r.y + r.h <= s.y || s.y + s.h <= r.y;
    }

    // The count of lost amplifiers stands after the label, in room the button keeps for it:
    // no yellow over the cloud, the label where it was, the button as wide as before.
    function test_lostBadgeLeavesIconAndLabelClear_data() {
        return [ { tag: "1", count: 1 }, { tag: "12", count: 12 } ];
    }
    function test_lostBadgeLeavesIconAndLabelClear(data) {
        var b = make(kinds[3], { online: true });
        var icon = iconOf(b);
        var label = labelOf(b);
        var plainWidth = b.width;
        var labelBefore = rectIn(label, b);
        b.lostCount = data.count;
        var badge = findChild(b, "lostBadge");
        verify(badge.visible);
        compare(badge.test_text, String(data.count));
        var r = rectIn(badge, b);
        verify(apart(r, rectIn(icon, b)), "over the icon: " + JSON.stringify(r));
        verify(apart(r, { x: labelBefore.x, y: labelBefore.y, w: label.implicitWidth, h: labelBefore.h }), "over the label");
        compare(rectIn(label, b).x, labelBefore.x);
        verify(r.x >= 0 && r.x + r.w <= b.width && r.y >= 0 && r.y + r.h <= b.height, "outside the button");
        if (data.count < 10)
            compare(b.width, plainWidth);
        waitForRendering(b);
        var image = grabImage(b);
        var ir = rectIn(icon, b);
        for (var y = ir.y; y < ir.y + ir.h; ++y)
            for (var x = ir.x; x < ir.x + ir.w; ++x)
                verify(!Qt.colorEqual(image.pixel(x, y), "#f0ce32"), "yellow at " + x + "," + y);
        verify(Qt.colorEqual(image.pixel(r.x + r.w / 2, r.y + 1), "#f0ce32"), "no badge drawn");
        b.lostCount = 0;
        verify(!badge.visible);
        compare(b.width, plainWidth);
    }

    function test_clickLeavesTheFlag_data() {
        var rows = [];
        for (var i = 0; i < kinds.length; ++i) {
            rows.push({ tag: kinds[i].tag + " off", kind: kinds[i], on: false });
            rows.push({ tag: kinds[i].tag + " on", kind: kinds[i], on: true });
        }
        return rows;
    }
    function test_clickLeavesTheFlag(data) {
        var b = make(data.kind);
        b[data.kind.flag] = data.on;
        var spy = createTemporaryObject(spyComponent, testCase, { target: b });
        mouseClick(b, b.width / 2, b.height / 2);
        compare(spy.count, 1);
        compare(b[data.kind.flag], data.on);
    }

    function test_muteButtonSelectedFollowsMute() {
        var b = make(kinds[0]);
        verify(b.selectable);
        compare(b.selected, false);
        b.mute = true;
        compare(b.selected, true);
        b.mute = false;
        compare(b.selected, false);
    }

    // The orange 2 px line shows while the power state is not consistent, whatever the power.
    function test_powerConsistentFlag_data() {
        return [
            { tag: "off, inconsistent", power: false, consistent: false, orange: true },
            { tag: "on, inconsistent", power: true, consistent: false, orange: true },
            { tag: "off, consistent", power: false, consistent: true, orange: false },
            { tag: "on, consistent", power: true, consistent: true, orange: false },
        ];
    }
    function test_powerConsistentFlag(data) {
        var b = createTemporaryObject(powerAppBar, testCase, { power: data.power, powerConsistent: data.consistent });
        verify(b);
        var image = grabImage(b);
        var x = b.width - 6;
        compare(Qt.colorEqual(image.pixel(x, b.height - 1), "orange"), data.orange);
        compare(Qt.colorEqual(image.pixel(x, b.height - 2), "orange"), data.orange);
        // Two rows only: above them the face or the state's own line.
        verify(!Qt.colorEqual(image.pixel(x, b.height - 3), "orange"));
        verify(!Qt.colorEqual(image.pixel(x, 4), "orange"));
        compare(Qt.colorEqual(image.pixel(x, b.height - 3), "#52ad22"), data.power);
    }

    function test_fresh_power_button_is_inconsistent() {
        var b = createTemporaryObject(powerAppBar, testCase);
        compare(b.power, false);
        compare(b.powerConsistent, false);
        compare(b.iconKey, "power_off");
        verify(Qt.colorEqual(grabImage(b).pixel(b.width - 6, b.height - 1), "orange"));
    }
}
