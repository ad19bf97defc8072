import QtQuick 2.9
import QtTest 1.2
import QuibelClient.Control 1.0

TestCase {
    id: testCase
    name: "ComboBox"
    width: 400
    height: 600
    when: windowShown
    // TestCase hides itself by default; the popup and pointer need a shown window.
    visible: true

    property var entries: ["Butterworth", "Bessel", "Linkwitz-Riley", "Off"]
    property string bound: "Linkwitz-Riley"

    Component {
        id: comboComponent
        QbComboBox {}
    }
    // Both bound at creation, the text written before the model.
    Component {
        id: boundComponent
        QbComboBox {
            currentIndexFromString: testCase.bound
            model: testCase.entries
        }
    }
    Component {
        id: activatedSpy
        SignalSpy { signalName: "activated" }
    }

    function make(properties) {
        var c = createTemporaryObject(comboComponent, testCase, properties || {});
        verify(c);
        return c;
    }

    function test_looks() {
        var c = make({ model: entries });
        compare(c.width, 144);
        compare(c.height, 32);
        compare(c.indicator.width, 20);
        compare(c.indicator.children[0].text, "▼");
        compare(c.indicator.children[0].font.pixelSize, 10);
        compare(c.indicator.x, 144 - 20 - 1);
        compare(c.contentItem.text, "Butterworth");
        compare(c.indicator.color, QbComboBoxDefaultStyles.defaultStyle.indicatorBackgroundColor);
    }

    function test_selectionByText() {
        var c = make({ model: entries });
        var spy = createTemporaryObject(activatedSpy, testCase, { target: c });
        c.currentIndexFromString = "Linkwitz-Riley";
        compare(c.currentIndex, 2);
        c.currentIndexFromString = "Chebyshev";
        compare(c.currentIndex, 2);
        compare(spy.count, 0);
        // The same text again does nothing, though the index moved meanwhile.
        c.currentIndex = 0;
        c.currentIndexFromString = "Chebyshev";
        compare(c.currentIndex, 0);
    }

    function test_bindingsAtCreationApplyAfterCompletion() {
        var c = createTemporaryObject(boundComponent, testCase);
        compare(c.currentIndex, 2);
        compare(c.displayText, "Linkwitz-Riley");
    }

    function test_popupHeight_data() {
        return [
            { tag: "four of ten", limit: 4, rows: 4 },
            { tag: "no limit", limit: 0, rows: 10 },
        ];
    }
    function test_popupHeight(data) {
        var c = make({ model: 10, itemsDisplayed: data.limit });
        c.popup.open();
        tryCompare(c.popup, "opened", true);
        if (data.limit)
            compare(c.popup.height, data.rows * c.height);
        else
            compare(c.popup.height, data.rows * (c.height + c.spacing));
        compare(c.popup.y, c.height);
        c.popup.close();
    }

    function test_choosingAnEntryActivates() {
        var c = make({ model: entries });
        var spy = createTemporaryObject(activatedSpy, testCase, { target: c });
        mouseClick(c);
        tryCompare(c.popup, "opened", true);
        var list = c.popup.contentItem;
        tryVerify(function() { return list.itemAtIndex(3) !== null; });
        var row = list.itemAtIndex(3);
        mouseClick(row);
        compare(spy.count, 1);
        compare(spy.signalArguments[0][0], 3);
        compare(c.currentIndex, 3);
    }

    function test_arrowHighlight() {
        var c = make({ model: entries });
        mouseMove(c, 10, c.height / 2);
        compare(c.indicator.color, QbComboBoxDefaultStyles.defaultStyle.hoveredIndicatorColor);
        var e = make({ model: entries, editable: true, y: 100 });
        mouseMove(e, 10, e.height / 2);
        compare(e.indicator.color, QbComboBoxDefaultStyles.defaultStyle.indicatorBackgroundColor);
        mouseMove(e, e.width - 10, e.height / 2);
        compare(e.indicator.color, QbComboBoxDefaultStyles.defaultStyle.hoveredIndicatorColor);
    }

    function test_mirroredArrowSitsLeft() {
        var c = make({ model: entries });
        c.LayoutMirroring.enabled = true;
        compare(c.indicator.x, c.padding);
    }
}
