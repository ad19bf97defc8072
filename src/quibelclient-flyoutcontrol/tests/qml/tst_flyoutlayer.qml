import QtQuick 2.9
import QtTest 1.2
import QuibelClient.Control 1.0
import QuibelClient.FlyoutControl 1.0
import FlyoutTest 1.0

TestCase {
    id: testCase
    name: "FlyoutLayer"
    width: 800
    height: 600
    when: windowShown
    // The layer takes pointer input: the test window must be shown.
    visible: true

    // A black ground, so what the layer draws (or does not) can be read back.
    Rectangle {
        id: ground
        width: 600
        height: 400
        color: "black"
    }

    Component {
        id: layerComponent
        QbFlyoutLayer { width: 600; height: 400 }
    }
    Component {
        id: toolbarComponent
        QbFlyoutToolbarState {
            x: 600
            y: 10
            tags: ["rack", 7]
            items: [
                QbFlyoutToolbarItemState { key: "eq"; label: "EQ"; iconKey: "pin"; windowHint: true },
                QbFlyoutToolbarItemState { key: "mute"; label: "Mute"; iconKey: "mute_on" }
            ]
        }
    }
    Component {
        id: emptyToolbarComponent
        QbFlyoutToolbarState { x: 600; y: 10; visible: true }
    }
    Component {
        id: windowComponent
        QbFlyoutWindowState { windowId: "w1"; title: "Gain" }
    }

    Component {
        id: itemComponent
        QbFlyoutToolbarItem {
            iconKey: "pin"
            styleDefault: QbFlyoutToolbarItemStyle {}
        }
    }

    readonly property real windowWidth: 200
    readonly property real windowHeight: 325
    readonly property real toolbarWidth: 48 + 2

    function init() {
        FlyoutHarness.reset();
        mouseMove(testCase, width - 1, height - 1);
    }

    function makeLayer(properties) {
        var layer = createTemporaryObject(layerComponent, ground, properties || {});
        verify(layer);
        return layer;
    }
    function makeWindow(properties) {
        var w = createTemporaryObject(windowComponent, testCase, properties || {});
        verify(w);
        return w;
    }
    function part(layer, objectName) {
        for (var i = 0; i < layer.children.length; ++i) {
            if (layer.children[i].objectName === objectName)
                return layer.children[i];
        }
        return null;
    }
    function pinnedWindows(layer) {
        var found = [];
        for (var i = 0; i < layer.children.length; ++i) {
            if (layer.children[i].objectName === "pinnedFlyoutWindow")
                found.push(layer.children[i]);
        }
        return found;
    }
    function calls() {
        return FlyoutHarness.actions.calls;
    }
    function names() {
        return calls().map(function(c) { return c.name; });
    }
    // The toolbar's column lays out its items when the window is next polished.
    function toolbarOf(layer) {
        var toolbar = part(layer, "flyoutToolbar");
        tryVerify(function() { return toolbar.width > 2; }, 2000, "toolbar laid out");
        return toolbar;
    }
    // Presses at (x, y) of the layer, passes the drag threshold (which the drag does not
    // follow), moves by (dx, dy) in steps and releases.
    function dragOnLayer(layer, x, y, dx, dy) {
        mousePress(layer, x, y);
        mouseMove(layer, x + 12, y + 12);
        for (var i = 1; i <= 10; ++i)
            mouseMove(layer, x + 12 + dx * i / 10, y + 12 + dy * i / 10);
    }
    // The header icon: 24 px, 8 px inside the right edge, centred in the 24 px header.
    function clickHeaderIcon(window) {
        mouseClick(window, windowWidth - 8 - 12, 12);
    }

    function test_toolbarShowsOnlyWithItems_data() {
        return [
            { tag: "visible, no items", component: emptyToolbarComponent, visible: true, shown: false },
            { tag: "visible, two items", component: toolbarComponent, visible: true, shown: true },
            { tag: "hidden, two items", component: toolbarComponent, visible: false, shown: false },
        ];
    }
    function test_toolbarShowsOnlyWithItems(data) {
        var toolbarState = createTemporaryObject(data.component, testCase, { visible: data.visible });
        FlyoutHarness.state.toolbar = toolbarState;
        var layer = makeLayer();
        var toolbar = part(layer, "flyoutToolbar");
        compare(toolbar.visible, data.shown);
        if (data.shown) {
            tryCompare(toolbar, "width", toolbarWidth);
            tryCompare(toolbar, "height", 2 * 48 + 2);
        }
    }

    // Right edge 8 px left of the anchor, kept inside the layer; left and top edges win.
    function test_placement_data() {
        return [
            { tag: "window, anchor on the right edge", kind: "window", layerHeight: 400, ax: 600, ay: 20, x: 600 - 8 - windowWidth, y: 20 },
            { tag: "window, anchor past width + 8", kind: "window", layerHeight: 400, ax: 700, ay: 20, x: 600 - windowWidth, y: 20 },
            { tag: "window, anchor just at width + 8", kind: "window", layerHeight: 400, ax: 608, ay: 0, x: 600 - windowWidth, y: 0 },
            { tag: "window, anchor under its width + 8", kind: "window", layerHeight: 400, ax: 100, ay: 20, x: 0, y: 20 },
            { tag: "window, below the bottom", kind: "window", layerHeight: 400, ax: 300, ay: 300, x: 92, y: 400 - windowHeight },
            { tag: "window, above the top", kind: "window", layerHeight: 400, ax: 300, ay: -50, x: 92, y: 0 },
            { tag: "window, taller than the layer", kind: "window", layerHeight: 300, ax: 300, ay: 40, x: 92, y: 0 },
            { tag: "pinned, anchor on the right edge", kind: "pinned", layerHeight: 400, ax: 600, ay: 20, x: 600 - 8 - windowWidth, y: 20 },
            { tag: "pinned, anchor under its width + 8", kind: "pinned", layerHeight: 400, ax: 10, ay: 500, x: 0, y: 400 - windowHeight },
            { tag: "toolbar, anchor on the right edge", kind: "toolbar", layerHeight: 400, ax: 600, ay: 10, x: 600 - 8 - toolbarWidth, y: 10 },
            { tag: "toolbar, anchor past width + 8", kind: "toolbar", layerHeight: 400, ax: 900, ay: 10, x: 600 - toolbarWidth, y: 10 },
            { tag: "toolbar, anchor under its width + 8", kind: "toolbar", layerHeight: 400, ax: 30, ay: 10, x: 0, y: 10 },
            { tag: "toolbar, taller than the layer", kind: "toolbar", layerHeight: 60, ax: 300, ay: 10, x: 300 - 8 - toolbarWidth, y: 0 },
        ];
    }
    function test_placement(data) {
        var element;
        var layer;
        if (data.kind === "toolbar") {
            FlyoutHarness.state.toolbar = createTemporaryObject(toolbarComponent, testCase, { x: data.ax, y: data.ay });
            layer = makeLayer({ height: data.layerHeight });
            element = part(layer, "flyoutToolbar");
        } else if (data.kind === "window") {
            FlyoutHarness.state.window = makeWindow({ x: data.ax, y: data.ay });
            layer = makeLayer({ height: data.layerHeight });
            element = part(layer, "flyoutWindow");
        } else {
            FlyoutHarness.state.pinnedWindows = [makeWindow({ x: data.ax, y: data.ay })];
            layer = makeLayer({ height: data.layerHeight });
            element = pinnedWindows(layer)[0];
        }
        verify(element.visible);
        tryCompare(element, "x", data.x);
        tryCompare(element, "y", data.y);
    }

    // The bindings follow the anchor and the layer's size.
    function test_placementFollowsAnchorAndLayer() {
        var state = makeWindow({ x: 400, y: 10 });
        FlyoutHarness.state.window = state;
        var layer = makeLayer();
        var w = part(layer, "flyoutWindow");
        compare(w.x, 192);
        state.x = 500;
        compare(w.x, 292);
        layer.width = 300;
        compare(w.x, 100);
    }

    function test_headerIcon_data() {
        return [
            { tag: "flyout window: pin", pinned: false, icon: "pin", call: "pinWindow", args: [] },
            { tag: "pinned window: close", pinned: true, icon: "close", call: "closeWindow", args: ["p7"] },
        ];
    }
    function test_headerIcon(data) {
        var state = makeWindow({ windowId: data.pinned ? "p7" : "w1", x: 408, y: 30 });
        if (data.pinned)
            FlyoutHarness.state.pinnedWindows = [state];
        else
            FlyoutHarness.state.window = state;
        var layer = makeLayer();
        var w = data.pinned ? pinnedWindows(layer)[0] : part(layer, "flyoutWindow");
        compare(w.pinned, data.pinned);
        var grabbed = grabImage(w);
        // The header in the accent colour, the icon's own pixels inside it.
        verify(Qt.colorEqual(grabbed.pixel(4, 20), "#085cb9"));
        clickHeaderIcon(w);
        compare(names(), [data.call]);
        compare(calls()[0].args, data.args);
    }

    // Dragged past the edges a pinned window stops there; its release reports the anchor
    // (x + width + 8, y) and then selects it. Then the state places it again.
    function test_dragPinnedWindow_data() {
        return [
            { tag: "past the bottom right", dx: 1000, dy: 1000, x: 400, y: 75 },
            { tag: "past the top left", dx: -1000, dy: -1000, x: 0, y: 0 },
            { tag: "inside", dx: -50, dy: 20, x: 250, y: 70 },
        ];
    }
    function test_dragPinnedWindow(data) {
        var state = makeWindow({ windowId: "p1", x: 508, y: 50 });
        FlyoutHarness.state.pinnedWindows = [state];
        var layer = makeLayer();
        var w = pinnedWindows(layer)[0];
        compare(w.x, 300);
        compare(w.y, 50);
        dragOnLayer(layer, 400, 200, data.dx, data.dy);
        compare(w.x, data.x);
        compare(w.y, data.y);
        mouseRelease(layer, 400, 200);
        compare(names(), ["moveWindow", "selectWindow"]);
        compare(calls()[0].args[0], "p1");
        compare(calls()[0].args[1].x, data.x + windowWidth + 8);
        compare(calls()[0].args[1].y, data.y);
        compare(calls()[1].args, ["p1"]);
        // The layer moves nothing itself: the state's anchor places the window.
        compare(w.x, 300);
        state.x = calls()[0].args[1].x;
        state.y = calls()[0].args[1].y;
        compare(w.x, data.x);
        compare(w.y, data.y);
    }

    // The unpinned window does not move; a release reports the anchor of where it is.
    function test_flyoutWindowReleaseReportsItsAnchor() {
        FlyoutHarness.state.window = makeWindow({ x: 900, y: 20 });
        var layer = makeLayer();
        var w = part(layer, "flyoutWindow");
        mousePress(w, 100, 150);
        mouseMove(w, 50, 100);
        mouseMove(w, 0, 50);
        mouseRelease(w, 0, 50);
        compare(w.x, 400);
        compare(names(), ["moveWindow"]);
        compare(calls()[0].args[0], "w1");
        compare(calls()[0].args[1].x, 608);
        compare(calls()[0].args[1].y, 20);
    }

    function test_toolbarClickLogsTheTagsFirst() {
        FlyoutHarness.state.toolbar = createTemporaryObject(toolbarComponent, testCase);
        var layer = makeLayer();
        var toolbar = toolbarOf(layer);
        // The second item, below the first inside the 1 px border.
        mouseClick(toolbar, 1 + 24, 1 + 48 + 24);
        compare(names(), ["log", "toolbarItemClicked"]);
        compare(calls()[0].args, ["[rack,7]"]);
        compare(calls()[1].args[0], "mute");
        compare(calls()[1].args[1], ["rack", 7]);
    }

    // Hovering the lower of two overlapping pinned windows brings it up; presses on it
    // still reach its drag area and its header icon.
    function test_hoverRaisesAPinnedWindow() {
        FlyoutHarness.state.pinnedWindows = [makeWindow({ windowId: "a", x: 208, y: 0 }),
                                             makeWindow({ windowId: "b", x: 308, y: 0 })];
        var layer = makeLayer();
        var w = pinnedWindows(layer);
        compare(w.length, 2);
        var a = w[0], b = w[1];
        compare(a.x, 0);
        compare(b.x, 100);
        // a's own part, left of b.
        mouseMove(layer, 50, 200);
        tryCompare(a, "z", 10000);
        compare(b.z, 0);
        // Now over the overlap: still a, which lies on top.
        mouseMove(layer, 150, 200);
        compare(a.z, 10000);
        verify(Qt.colorEqual(grabImage(layer).pixel(150, 12), "#085cb9"));
        // a's close icon lies inside the overlap.
        mouseClick(layer, windowWidth - 20, 12);
        compare(names(), ["closeWindow"]);
        compare(calls()[0].args, ["a"]);
        FlyoutHarness.actions.clear();
        dragOnLayer(layer, 150, 200, 50, 50);
        mouseRelease(layer, 212, 262);
        compare(names(), ["moveWindow", "selectWindow"]);
        compare(calls()[0].args[0], "a");
        compare(calls()[0].args[1].x, 50 + windowWidth + 8);
        compare(b.x, 100);
        // Leaving both lowers a again.
        mouseMove(testCase, width - 1, height - 1);
        tryCompare(a, "z", 0);
    }

    function test_hideFlyout() {
        FlyoutHarness.state.toolbar = createTemporaryObject(toolbarComponent, testCase, { x: 600, y: 10 });
        FlyoutHarness.state.window = makeWindow({ x: 300, y: 10 });
        FlyoutHarness.state.pinnedWindows = [makeWindow({ windowId: "p", x: 600, y: 380 })];
        var layer = makeLayer();
        var toolbar = toolbarOf(layer);
        var flyout = part(layer, "flyoutWindow");
        var pinned = pinnedWindows(layer)[0];
        // A point of the toolbar's first item, of the flyout's panel and of the pinned panel.
        var tx = toolbar.x + 5, ty = toolbar.y + 45;
        var fx = flyout.x + 20, fy = flyout.y + 100;
        var px = pinned.x + 20, py = pinned.y + 100;
        var before = grabImage(layer);
        verify(Qt.colorEqual(before.pixel(tx, ty), "#3c3c3c"), "item " + before.pixel(tx, ty));
        verify(Qt.colorEqual(before.pixel(fx, fy), "#646464"));
        verify(Qt.colorEqual(before.pixel(px, py), "#646464"));

        layer.hideFlyout = true;
        compare(toolbar.opacity, 0);
        compare(flyout.opacity, 0.5);
        compare(pinned.opacity, 0.5);
        var after = grabImage(layer);
        verify(Qt.colorEqual(after.pixel(tx, ty), "black"), "hidden toolbar " + after.pixel(tx, ty));
        // #646464 at half strength over black.
        fuzzyCompare(after.pixel(fx, fy).r, 0x32 / 255, 2 / 255);
        fuzzyCompare(after.pixel(px, py).r, 0x32 / 255, 2 / 255);
    }

    function test_dialogWindowOpensAToolWindow() {
        var state = makeWindow({ windowId: "d1", title: "Popped" });
        compare(FlyoutHarness.toolWindows().length, 0);
        FlyoutHarness.state.dialogWindows = [state];
        var layer = makeLayer();
        var windows = FlyoutHarness.toolWindows();
        compare(windows.length, 1);
        compare(windows[0].width, 100);
        compare(windows[0].height, 300);
        verify(windows[0].flags & Qt.WindowStaysOnTopHint);
        FlyoutHarness.state.dialogWindows = [];
        tryVerify(function() { return FlyoutHarness.toolWindows().length === 0; }, 2000, "tool window closed");
        layer.destroy();
    }

    function test_enabledFalseHidesTheLayer() {
        FlyoutHarness.state.toolbar = createTemporaryObject(toolbarComponent, testCase);
        var layer = makeLayer();
        verify(layer.visible);
        FlyoutHarness.state.enabled = false;
        verify(!layer.visible);
        FlyoutHarness.state.enabled = true;
        verify(layer.visible);
    }

    // Without a window, a toolbar or the entity itself the layer shows nothing of them;
    // the runner fails on any binding warning.
    function test_missingStateShowsNothing_data() {
        return [
            { tag: "no window, no toolbar", alias: "FlyoutState", layerVisible: true },
            { tag: "no entity under the alias", alias: "NoSuchState", layerVisible: false },
        ];
    }
    function test_missingStateShowsNothing(data) {
        var layer = makeLayer({ flyoutStateAlias: data.alias });
        compare(layer.visible, data.layerVisible);
        verify(!part(layer, "flyoutWindow").visible);
        verify(!part(layer, "flyoutToolbar").visible);
        compare(pinnedWindows(layer).length, 0);
        mouseClick(layer, 300, 200);
        compare(names(), []);
    }

    function test_windowContentReadsItsParams() {
        FlyoutHarness.state.window = makeWindow({ x: 300, y: 10, source: Qt.resolvedUrl("FlyoutContent.qml"),
                                                  windowParams: { channel: 3 } });
        var layer = makeLayer();
        var w = part(layer, "flyoutWindow");
        var grabbed = grabImage(layer);
        // Below the 24 px header the content fills the panel.
        verify(Qt.colorEqual(grabbed.pixel(w.x + 100, w.y + 100), "#00ff00"));
        verify(Qt.colorEqual(grabbed.pixel(w.x + 100, w.y + 10), "#085cb9"));
    }

    function itemsOf(toolbar) {
        var found = [];
        function walk(item) {
            for (var i = 0; i < item.children.length; ++i) {
                var c = item.children[i];
                if (c.hasOwnProperty("windowHint"))
                    found.push(c);
                else
                    walk(c);
            }
        }
        walk(toolbar);
        return found;
    }

    // Each item shows its entry's label, icon and hint arrow, in the entries' order.
    function test_toolbarItemsTakeTheirEntries() {
        FlyoutHarness.state.toolbar = createTemporaryObject(toolbarComponent, testCase);
        var layer = makeLayer();
        var items = itemsOf(toolbarOf(layer));
        compare(items.length, 2);
        compare([items[0].label, items[0].iconKey, items[0].windowHint], ["EQ", "pin", true]);
        compare([items[1].label, items[1].iconKey, items[1].windowHint], ["Mute", "mute_on", false]);
        compare(items[1].y, 48);
    }

    // Hover shows the hover slot; leaving goes to the default slot, not the initial style.
    function test_toolbarItemHover() {
        var item = createTemporaryObject(itemComponent, testCase);
        verify(item);
        compare(item.label, "");
        compare(item.style, QbFlyoutToolbarItemDefaultStyles.defaultStyle);
        verify(Qt.colorEqual(grabImage(item).pixel(2, 2), "#3c3c3c"));
        mouseMove(item, 24, 24);
        compare(item.state, "HOVER");
        compare(item.style, QbFlyoutToolbarItemDefaultStyles.hoverStyle);
        verify(Qt.colorEqual(grabImage(item).pixel(2, 2), "#042E5A"));
        mouseMove(testCase, width - 1, height - 1);
        compare(item.state, "");
        compare(item.style, item.styleDefault);
        verify(item.style !== QbFlyoutToolbarItemDefaultStyles.defaultStyle);
        verify(Qt.colorEqual(grabImage(item).pixel(2, 2), "#3c3c3c"));
    }
}
