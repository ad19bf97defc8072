import QtQuick 2.9
import QtTest 1.2
import QuibelClient.Control 1.0

TestCase {
    id: testCase
    name: "Cells"
    width: 600
    height: 400
    when: windowShown
    // TestCase hides itself by default; typing and clicking need a shown window.
    visible: true

    Component {
        id: cellComponent
        QbCell {}
    }
    Component {
        id: formComponent
        QbCellContainer {
            property alias cell: cell
            property alias inner: inner
            property alias innerCell: innerCell
            QbCell { id: cell; grid.column: 2; grid.width: 3 }
            QbCellContainer {
                id: inner
                QbCell { id: innerCell }
            }
            Item { width: 1; height: 1 }
        }
    }
    Component {
        id: outlinedFormComponent
        QbCellContainer {
            showBoundingRectOfAllChildren: true
            property alias cell: cell
            QbCell { id: cell }
        }
    }
    Component {
        id: labelComponent
        QbCellLabel { text: "Gain" }
    }
    Component {
        id: textComponent
        QbCellText { text: "Text" }
    }
    Component {
        id: buttonCellComponent
        QbCellButton { text: "Apply" }
    }
    Component {
        id: textFieldCellComponent
        QbCellTextField {}
    }
    Component {
        id: spinCellComponent
        QbCellSpinBox { fromIn: 0; toIn: 200; confirmMode: true; grid.width: 4 }
    }
    Component {
        id: comboCellComponent
        QbCellComboBox { model: ["A", "B", "C"] }
    }
    Component {
        id: tabBarComponent
        QbCellTabBar {
            grid.width: 6
            property alias plain: plain
            property alias push: push
            QbCellTabButton { id: plain; text: "One" }
            QbCellTabPushButton { id: push; text: "Two" }
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }
    function spy(target, name) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: name });
    }

    function test_geometry_data() {
        return [
            { tag: "default", props: {}, rect: [0, 0, 40, 20] },
            { tag: "width 2.5", props: { "grid.width": 2.5 }, rect: [0, 0, 100, 20] },
            { tag: "row 3 column 2", props: { "grid.row": 3, "grid.column": 2, "grid.height": 2 }, rect: [80, 60, 40, 40] },
        ];
    }
    function test_geometry(data) {
        var c = createTemporaryObject(cellComponent, testCase);
        for (var key in data.props)
            c.grid[key.split(".")[1]] = data.props[key];
        compare([c.x, c.y, c.width, c.height], data.rect);
    }

    function test_defaultSizesOfTheCellTypes_data() {
        return [
            { tag: "label", component: labelComponent, size: [40, 40] },
            { tag: "text", component: textComponent, size: [40, 40] },
            { tag: "button", component: buttonCellComponent, size: [80, 40] },
            { tag: "combo box", component: comboCellComponent, size: [80, 40] },
            { tag: "text field", component: textFieldCellComponent, size: [40, 40] },
        ];
    }
    function test_defaultSizesOfTheCellTypes(data) {
        var c = createTemporaryObject(data.component, testCase);
        compare([c.width, c.height], data.size);
    }

    function test_containerReachesItsFarthestCell() {
        var f = createTemporaryObject(formComponent, testCase);
        compare(f.width, 200);
        compare(f.height, 20);
    }

    function test_outlinesReachDirectChildrenOnly() {
        var f = createTemporaryObject(formComponent, testCase);
        f.showBoundingRectOfAllChildren = true;
        verify(f.cell.showBoundingRect);
        verify(f.inner.showBoundingRect);
        verify(!f.inner.showBoundingRectOfAllChildren);
        verify(!f.innerCell.showBoundingRect);
        f.showBoundingRectOfAllChildren = false;
        verify(!f.cell.showBoundingRect);
        var o = createTemporaryObject(outlinedFormComponent, testCase);
        verify(o.cell.showBoundingRect);
    }

    function test_labelLayout_data() {
        return [
            { tag: "one row", height: 1, line: false, align: Text.AlignBottom, area: 20 },
            { tag: "two rows", height: 2, line: true, align: Text.AlignVCenter, area: 40 },
            { tag: "three rows", height: 3, line: true, align: Text.AlignVCenter, area: 40 },
        ];
    }
    function test_labelLayout(data) {
        var l = createTemporaryObject(labelComponent, testCase);
        l.grid.height = data.height;
        var area = l.children[1];
        var line = l.children[2];
        compare(area.height, data.area);
        compare(area.children[0].verticalAlignment, data.align);
        compare(area.children[0].text, "Gain");
        compare(line.visible, data.line);
        compare(line.y + line.height, l.height - 4);
        compare(line.x, 4);
        compare(line.width, l.width - 8);
        l.showLine = !data.line;
        compare(line.visible, !data.line);
    }

    function test_textAlignment_data() {
        return [
            { tag: "1", height: 1, align: Text.AlignBottom },
            { tag: "2", height: 2, align: Text.AlignVCenter },
            { tag: "1.5", height: 1.5, align: Text.AlignTop },
            { tag: "3", height: 3, align: Text.AlignTop },
        ];
    }
    function test_textAlignment(data) {
        var t = createTemporaryObject(textComponent, testCase);
        t.grid.height = data.height;
        compare(t.children[1].verticalAlignment, data.align);
    }

    function test_buttonCellHoldsItsButtonInsideTheMargins() {
        var c = createTemporaryObject(buttonCellComponent, testCase);
        var clicks = spy(c, "clicked");
        var b = c.children[1];
        compare([b.x, b.y, b.width, b.height], [4, 4, 72, 32]);
        compare(c.text, "Apply");
        mouseClick(c);
        compare(clicks.count, 1);
    }

    function test_textFieldCellForwardsEdits() {
        var c = createTemporaryObject(textFieldCellComponent, testCase, { "grid.width": 4 });
        var changes = spy(c, "userChangedValue");
        c.value = "x";
        compare(c.text, "x");
        compare(changes.count, 0);
        c.children[1].forceActiveFocus();
        keyClick(Qt.Key_End);
        keyClick("y");
        compare(changes.count, 1);
        compare(changes.signalArguments[0][0], "xy");
        compare(c.children[1].leftPadding, 8);
    }

    function test_spinCellForwardsChanges() {
        var c = createTemporaryObject(spinCellComponent, testCase, { valueIn: 12 });
        var changes = spy(c, "userChangedValue");
        compare(c.value, 12);
        compare(c.text, "12");
        var box = c.children[1];
        mouseClick(box, box.width - 10, box.height / 2);
        compare(changes.count, 1);
        compare(changes.signalArguments[0][0], 13);
        compare(c.value, 13);
    }

    function test_comboCellForwardsSignals() {
        var c = createTemporaryObject(comboCellComponent, testCase);
        var activations = spy(c, "activated");
        c.currentIndexFromString = "C";
        compare(c.currentIndex, 2);
        compare(c.currentText, "C");
        compare(activations.count, 0);
        c.children[1].activated(1);
        compare(activations.count, 1);
        compare(activations.signalArguments[0][0], 1);
    }

    function test_tabs() {
        var bar = createTemporaryObject(tabBarComponent, testCase);
        compare(bar.height, 40);
        verify(!bar.plain.checkable);
        verify(bar.push.checkable);
        compare(bar.plain.topPadding, 2);
        compare(bar.push.height, 32);
        mouseClick(bar.push);
        verify(bar.push.checked);
        mouseClick(bar.plain);
        verify(!bar.plain.checked);
    }
}
