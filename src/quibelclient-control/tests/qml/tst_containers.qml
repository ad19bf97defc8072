import QtQuick 2.9
import QtQuick.Layouts 1.1
import QtTest 1.2
import QuibelClient.Control 1.0

TestCase {
    id: testCase
    name: "Containers"
    width: 800
    height: 600
    when: windowShown
    // TestCase hides itself by default; the controls under test need a shown window.
    visible: true

    // A workspace under the control on test, and a left-button area under both.
    Component {
        id: layeredComponent
        Item {
            property alias below: below
            property alias workspace: workspace
            property alias sheet: sheet
            width: 400
            height: 300
            MouseArea {
                id: below
                anchors.fill: parent
                property int presses: 0
                property int wheels: 0
                onPressed: presses++
                onWheel: wheels++
            }
            QbWorkspace {
                id: workspace
                anchors.fill: parent
                QbWorksheet { id: sheet; style: QbWorksheetDefaultStyles.transparentStyle }
            }
        }
    }
    Component {
        id: paneComponent
        QbPane {
            property alias probe: probe
            property alias inner: inner
            x: 50; y: 50; width: 200; height: 150
            Item { id: probe }
            MouseArea { id: inner; x: 100; y: 50; width: 40; height: 40; property int clicks: 0; onClicked: clicks++ }
        }
    }
    Component {
        id: dialogComponent
        QbDialog {
            property alias probe: probe
            property alias inner: inner
            x: 50; y: 50; width: 200; height: 150
            Item { id: probe }
            MouseArea { id: inner; x: 100; y: 50; width: 40; height: 40; property int clicks: 0; onClicked: clicks++ }
        }
    }
    Component {
        id: screenComponent
        Item {
            property alias below: below
            property alias screen: screen
            property alias second: second
            property alias other: other
            width: 300; height: 200
            MouseArea { id: below; anchors.fill: parent; property int presses: 0; onPressed: presses++ }
            QbScreen {
                id: screen
                anchors.fill: parent
                Item { width: 10; height: 10; focus: true }
                Item { id: second; width: 10; height: 10; y: 20 }
            }
            Item { id: other; y: 100; width: 10; height: 10 }
        }
    }
    Component {
        id: accordionComponent
        QbAccordeon {
            width: 300
            label: "Section"
            Item { implicitHeight: 100; width: 10 }
        }
    }
    Component {
        id: dragComponent
        Item {
            property alias row: row
            property alias drop: drop
            width: 400; height: 300
            QbAccordeonItem { id: row; width: 200; label: "Preset"; dragAndDropKey: "preset"; dragAndDropType: 7 }
            DropArea {
                id: drop
                x: 250; y: 150; width: 100; height: 100
                property var key
                property var type
                property int drops: 0
                onDropped: { key = drop.source.dragAndDropKey; type = drop.source.dragAndDropType; drops++; }
            }
        }
    }
    Component {
        id: appBarComponent
        QbAppBar {
            property alias nav: nav
            property alias filler: filler
            property alias topButton: top
            width: 600
            topRowContents: [ QbAppBarButton { id: top; label: "File" } ]
            QbAppBarNavButton { id: nav; label: "Rack" }
            Item { id: filler; Layout.fillWidth: true }
        }
    }
    Component {
        id: navComponent
        QbAppBarNavButton { label: "Rack" }
    }
    Component {
        id: navListComponent
        ListView {
            width: 500; height: 68
            orientation: ListView.Horizontal
            model: 3
            currentIndex: 1
            delegate: QbAppBarNavButton { selected: false; label: "Tile " + index }
        }
    }
    Component {
        id: stateButtonComponent
        QbAppBarStateButton {}
    }
    Component {
        id: appBarButtonComponent
        QbAppBarButton {}
    }
    Component {
        id: headerRowComponent
        QbWorkspaceItemHeaderRow { width: 200; label: "Amplifier" }
    }
    Component {
        id: overlayComponent
        QbWorkspaceItemOverlayButton { width: 80; height: 32; label: "Mute" }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    function init() {
        mouseMove(testCase, width - 1, height - 1);
    }
    function cleanup() {
        theme.hoverEnabled = true;
    }
    function make(component, properties) {
        var o = createTemporaryObject(component, testCase, properties || {});
        verify(o);
        return o;
    }
    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName });
    }

    // Left presses and the wheel stop at the panel; right presses reach the workspace below.
    function test_panelsAbsorbLeftAndWheel_data() {
        return [ { tag: "pane", component: paneComponent }, { tag: "dialog", component: dialogComponent } ];
    }
    function test_panelsAbsorbLeftAndWheel(data) {
        var scene = make(layeredComponent);
        var panel = data.component.createObject(scene);
        verify(panel);
        mouseClick(panel, 20, 120);
        mouseWheel(panel, 20, 120, 0, -120);
        compare(scene.below.presses, 0);
        compare(scene.below.wheels, 0);
        compare(scene.workspace.zoomLevel, 1.0);
        // Own clicks of the items inside still arrive.
        mouseClick(panel.inner, 10, 10);
        compare(panel.inner.clicks, 1);
        var moved = spy(scene.workspace, "positionChanged");
        mousePress(panel, 20, 120, Qt.RightButton);
        mouseMove(panel, 40, 110, -1, Qt.RightButton);
        mouseRelease(panel, 40, 110, Qt.RightButton);
        compare(moved.count, 1);
        compare(scene.sheet.x, 20);
        compare(scene.sheet.y, -10);
        panel.destroy();
    }

    function test_paneHeaderFollowsItsTitle() {
        var pane = make(paneComponent);
        compare(pane.headerLabel, "");
        var p = pane.probe.mapToItem(pane, 0, 0);
        compare(p.x, 8);
        compare(p.y, 1 + 16 + 8);
        compare(pane.probe.parent.height, 150 - 25 - 8);
        pane.headerLabel = "Menu";
        compare(pane.probe.mapToItem(pane, 0, 0).y, 1 + 32 + 8);
        pane.style = QbPaneDefaultStyles.noMarginStyle;
        p = pane.probe.mapToItem(pane, 0, 0);
        compare(p.x, 1);
        compare(p.y, 1 + 32 + 1);
        compare(pane.probe.parent.width, 200 - 2);
    }

    function test_dialogTitleAndContentArea() {
        var dialog = make(dialogComponent);
        compare(dialog.header, "Dialog");
        var p = dialog.probe.mapToItem(dialog, 0, 0);
        compare(p.x, 8);
        compare(p.y, 40);
        compare(dialog.probe.parent.width, 200 - 16);
        compare(dialog.probe.parent.height, 150 - 48);
        dialog.header = "Scene";
        compare(dialog.header, "Scene");
        // The header does not follow the style's own header height.
        compare(dialog.style.headerHeight, 16);
        compare(dialog.probe.mapToItem(dialog, 0, 0).y, 40);
    }

    function test_screenLetsPressesThroughAndKeepsFocus() {
        var scene = make(screenComponent);
        verify(scene.screen.style === QbScreenDefaultStyles.defaultStyle);
        mouseClick(scene.screen, 150, 150);
        compare(scene.below.presses, 1);
        scene.second.forceActiveFocus();
        scene.other.forceActiveFocus();
        verify(!scene.second.activeFocus);
        scene.screen.forceActiveFocus();
        verify(scene.second.activeFocus);
    }

    function test_accordionOpensAndGrows() {
        var a = make(accordionComponent);
        verify(!a.open);
        compare(a.height, 32);
        mouseClick(a, 100, 16);
        verify(a.open);
        compare(a.height, 100 + 8 + 8 + 32);
        mouseClick(a, 100, 16);
        verify(!a.open);
        compare(a.height, 32);
        a.open = true;
        compare(a.height, 148);
    }

    // Header: the arrow follows open, the caption ends where the icon begins.
    function test_accordionHeaderParts() {
        var a = make(accordionComponent);
        var header = a.children[0].children[0];
        var icon = header.children[0];
        var caption = header.children[1];
        compare(icon.key, "arrow_right");
        compare(icon.width, 8);
        compare(icon.x, 300 - 8 - 8);
        compare(caption.x, 8);
        compare(caption.width, 300 - 8 - 8 - 8);
        a.open = true;
        compare(icon.key, "arrow_down");
    }

    function test_accordionHoverNeedsTheTheme_data() {
        return [
            { tag: "hover on", hover: true, inside: true, expected: "styleHover" },
            { tag: "hover on, pointer outside", hover: true, inside: false, expected: "styleDefault" },
            { tag: "hover off", hover: false, inside: true, expected: "styleDefault" },
        ];
    }
    function test_accordionHoverNeedsTheTheme(data) {
        theme.hoverEnabled = data.hover;
        var a = make(accordionComponent, { y: 100 });
        if (data.inside)
            mouseMove(a, 100, 16);
        verify(a.style === a[data.expected]);
        // A hidden section drops its hover.
        a.visible = false;
        verify(a.style === a.styleDefault);
    }

    function test_accordionRowDragReachesADropArea() {
        var scene = make(dragComponent);
        // A click without a drag drops nothing.
        mouseClick(scene.row, 50, 16);
        compare(scene.drop.drops, 0);
        verify(scene.row.implicitWidth > 0);
        compare(scene.row.height, 32);
        mousePress(scene.row, 50, 16);
        for (var i = 1; i <= 10; ++i)
            mouseMove(scene.row, 50 + 25 * i, 16 + 15 * i, -1, Qt.LeftButton);
        // The pointer left the row: the drag keeps the hover look.
        compare(scene.row.state, "HOVER");
        mouseRelease(scene.row, 300, 166);
        compare(scene.drop.drops, 1);
        compare(scene.drop.key, "preset");
        compare(scene.drop.type, 7);
        compare(scene.row.state, "");
        // Released outside any drop area: nothing arrives.
        mousePress(scene.row, 50, 16);
        for (i = 1; i <= 5; ++i)
            mouseMove(scene.row, 50, 16 + 20 * i, -1, Qt.LeftButton);
        mouseRelease(scene.row, 50, 116);
        compare(scene.drop.drops, 1);
    }

    function test_appBarRowsAndHeight() {
        var bar = make(appBarComponent);
        compare(bar.implicitHeight, 116);
        compare(bar.height, 116);
        // Undeclared children go to the navigation row's layout, the filler takes the rest.
        verify(String(bar.nav.parent).indexOf("QQuickRowLayout") === 0, String(bar.nav.parent));
        compare(bar.nav.mapToItem(bar, 0, 0).x, 8);
        compare(bar.nav.mapToItem(bar, 0, 0).y, 8 + 32 + 8);
        compare(bar.filler.width, 600 - 16 - 160 - 4);
        compare(bar.topButton.mapToItem(bar, 0, 0).y, 8);
        compare(bar.topButton.parent.height, 32);
        bar.hideNavBar = true;
        compare(bar.implicitHeight, 48);
        verify(!bar.nav.parent.parent.visible);
    }

    function test_appBarTakesEverySizeFromItsStyle() {
        var bar = make(appBarComponent);
        bar.style = createTemporaryQmlObject("import QuibelClient.Control 1.0; QbAppBarStyle {"
            + " readonly property color backgroundColor: theme.gray05; readonly property real topRowHeight: 20;"
            + " readonly property real rowHeight: 50; readonly property real topMargin: 2; readonly property real rowSpace: 3;"
            + " readonly property real bottomMargin: 5; readonly property real leftMargin: 11 }", testCase);
        compare(bar.implicitHeight, 20 + 2 + 3 + 50 + 5);
        compare(bar.color, theme.gray05);
        compare(bar.topButton.parent.color, theme.gray05);
        compare(bar.nav.parent.parent.color, theme.gray05);
        compare(bar.nav.mapToItem(bar, 0, 0).x, 11);
        compare(bar.nav.mapToItem(bar, 0, 0).y, 2 + 20 + 3);
        compare(bar.nav.parent.height, 50);
    }

    function test_appBarButtonsWidthFromLabel() {
        compare(make(appBarButtonComponent).width, 16);
        compare(make(appBarButtonComponent).height, 32);
        var labelled = make(appBarButtonComponent, { label: "File" });
        verify(labelled.width > 16);
        var s = make(stateButtonComponent);
        compare(s.width, 4 + 12 + 24 + 8);
        compare(s.height, 32);
        verify(make(stateButtonComponent, { label: "Online" }).width > 48);
    }

    // The top-row buttons switch to their hover slot only with the theme's hover.
    function test_appBarButtonHover_data() {
        return [
            { tag: "bar button", component: appBarButtonComponent, hover: true, expected: "styleHover" },
            { tag: "bar button, hover off", component: appBarButtonComponent, hover: false, expected: "styleDefault" },
            { tag: "state button", component: stateButtonComponent, hover: true, expected: "styleHover" },
            { tag: "state button, hover off", component: stateButtonComponent, hover: false, expected: "styleDefault" },
        ];
    }
    function test_appBarButtonHover(data) {
        theme.hoverEnabled = data.hover;
        var b = make(data.component, { label: "Power" });
        var clicks = spy(b, "clicked");
        mouseMove(b, 10, 10);
        verify(b.style === b[data.expected]);
        mouseClick(b, 10, 10);
        compare(clicks.count, 1);
        b.visible = false;
        verify(b.style === b.styleDefault);
    }

    function test_navButtonStates_data() {
        return [
            { tag: "fresh", enabled: true, selected: true, hover: false, state: "ACTIVE", slot: "styleSelected" },
            { tag: "selected and hovered", enabled: true, selected: true, hover: true, state: "ACTIVE", slot: "styleSelected" },
            { tag: "hovered", enabled: true, selected: false, hover: true, state: "HOVER", slot: "styleHover" },
            { tag: "pointer handed over without moving", enabled: true, selected: false, hover: true, resting: true,
              state: "", slot: "styleDefault" },
            { tag: "disabled selected", enabled: false, selected: true, hover: false, state: "DISABLED", slot: "styleDisabled" },
            { tag: "disabled hovered", enabled: false, selected: false, hover: true, state: "DISABLED", slot: "styleDisabled" },
        ];
    }
    function test_navButtonStates(data) {
        var b = make(navComponent);
        compare(b.width, 160);
        compare(b.height, 68);
        b.enabled = data.enabled;
        b.selected = data.selected;
        if (data.hover && data.resting)
            mouseMove(b, 80, 34);
        else if (data.hover)
            pointInto(b, 80, 34);
        compare(b.children[0].state, data.state);
        verify(b.style === b[data.slot]);
    }

    // A navigation tile hovers once the pointer moves inside it: enter, then move.
    function pointInto(tile, x, y) {
        mouseMove(tile, x - 1, y);
        mouseMove(tile, x, y);
    }

    function test_navButtonClicksAndHover() {
        var b = make(navComponent);
        var clicks = spy(b, "clicked");
        compare(b.children[0].state, "ACTIVE");
        pointInto(b, 80, 34);
        b.selected = false;
        compare(b.children[0].state, "HOVER");
        b.enabled = false;
        compare(b.children[0].state, "DISABLED");
        mouseClick(b, 80, 34);
        compare(clicks.count, 0);
        // Still tracking the pointer while disabled.
        b.enabled = true;
        compare(b.children[0].state, "HOVER");
        mouseClick(b, 80, 34);
        compare(clicks.count, 1);
        verify(!b.selected);
        b.selected = true;
        mouseClick(b, 80, 34);
        verify(b.selected);
        mouseMove(testCase, width - 1, height - 1);
        b.selected = false;
        compare(b.children[0].state, "");
        verify(b.style === b.styleDefault);
    }

    function test_navButtonWithoutThemeHover() {
        theme.hoverEnabled = false;
        var b = make(navComponent, { selected: false });
        var clicks = spy(b, "clicked");
        pointInto(b, 80, 34);
        compare(b.children[0].state, "");
        verify(b.style === b.styleDefault);
        mouseClick(b, 80, 34);
        compare(clicks.count, 1);
    }

    function test_navButtonAsCurrentDelegate() {
        var list = make(navListComponent);
        tryCompare(list, "count", 3);
        var current = list.currentItem;
        verify(current);
        compare(current.children[0].state, "ACTIVE");
        list.currentIndex = 2;
        compare(current.children[0].state, "");
        compare(list.currentItem.children[0].state, "ACTIVE");
    }

    function test_headerRowLooks_data() {
        return [
            { tag: "plain", locked: false, selected: false, indicator: true, slot: "styleDefault", handle: true },
            { tag: "selected", locked: false, selected: true, indicator: true, slot: "styleSelected", handle: true },
            { tag: "locked", locked: true, selected: false, indicator: true, slot: "styleLocked", handle: false },
            { tag: "locked and selected", locked: true, selected: true, indicator: true, slot: "styleLocked", handle: false },
            { tag: "no indicator", locked: false, selected: false, indicator: false, slot: "styleDefault", handle: false },
        ];
    }
    function test_headerRowLooks(data) {
        var row = make(headerRowComponent, { isLocked: data.locked, isSelected: data.selected, isMoveIndicatorVisible: data.indicator });
        verify(row.style === row[data.slot]);
        compare(row.height, 32);
        // The handle is the first child of the content strip.
        compare(row.children[0].children[0].visible, data.handle);
    }

    function test_rowsTakeTheirStyles() {
        var row = createTemporaryQmlObject("import QuibelClient.Control 1.0; QbWorkspaceItemRow { height: 20 }", testCase);
        verify(row.style === QbWorkspaceItemRowDefaultStyles.defaultStyle);
        verify(row.showBottomLine);
        row.style = QbWorkspaceItemRowDefaultStyles.lightStyle;
        compare(row.color, row.children[0].color);
        row.showBottomLine = false;
        verify(!row.children[0].visible);
        var stateRow = createTemporaryQmlObject("import QuibelClient.Control 1.0; QbWorkspaceItemStateRow {}", testCase);
        compare(stateRow.height, 24);
        var header = createTemporaryQmlObject(
            "import QuibelClient.Control 1.0; QbWorkspaceItemHeaderRow { styleDefault: QbWorkspaceItemHeaderStyleRow {} }", testCase);
        verify(header.style !== QbWorkspaceItemHeaderRowDefaultStyles.defaultStyle);
        var stateStyle = createTemporaryQmlObject("import QuibelClient.Control 1.0; QbWorkspaceItemStateStyleRow {}", testCase);
        compare(stateStyle.defaultHeight, 24);
    }

    function test_overlayButton_data() {
        return [
            { tag: "blue pair, hovered", hover: true, pointer: true, line: false },
            { tag: "blue pair", hover: true, pointer: false, line: true },
            { tag: "blue pair, hover off", hover: false, pointer: true, line: true },
        ];
    }
    function test_overlayButton(data) {
        theme.hoverEnabled = data.hover;
        var b = make(overlayComponent, {
            styleDefault: QbWorkspaceItemOverlayButtonDefaultStyles.blueStyle,
            styleHover: QbWorkspaceItemOverlayButtonDefaultStyles.blueHoverStyle
        });
        var clicks = spy(b, "clicked");
        if (data.pointer)
            mouseMove(b, 40, 16);
        compare(b.children[1].visible, data.line);
        verify(b.style === (data.line ? b.styleDefault : b.styleHover));
        mouseClick(b, 40, 16);
        compare(clicks.count, 1);
        mouseClick(b, 40, 16, Qt.RightButton);
        compare(clicks.count, 1);
    }

    function test_worksheetSizeAndStyle() {
        var sheet = createTemporaryQmlObject("import QuibelClient.Control 1.0; QbWorksheet {}", testCase);
        compare(sheet.width, 20000);
        compare(sheet.height, 10000);
        sheet.width = 300;
        sheet.style = QbWorksheetDefaultStyles.transparentStyle;
        compare(sheet.width, 300);
        compare(sheet.height, 10000);
        compare(sheet.color, Qt.rgba(0, 0, 0, 0));
        var frame = createTemporaryQmlObject("import QuibelClient.Control 1.0; QbSelectionRect {}", testCase);
        compare(frame.border.width, 1);
        compare(frame.opacity, 1.0);
        compare(frame.color, Qt.rgba(0, 0, 0, 0));
    }

    function test_workspaceTakesItsOneItem() {
        var scene = make(layeredComponent);
        verify(scene.workspace.containerItem === scene.sheet);
        verify(scene.sheet.parent === scene.workspace);
        compare(scene.workspace.zoomLevel, 1.0);
        // The background lies below the content.
        compare(scene.workspace.children.length, 2);
        verify(scene.workspace.children[1] === scene.sheet);
        var empty = createTemporaryQmlObject("import QuibelClient.Control 1.0; QbWorkspace {}", testCase);
        compare(empty.containerItem, null);
    }
}
