import QtQuick 2.9
import QtTest 1.2
import QuibelClient.Control 1.0

TestCase {
    id: testCase
    name: "TextField"
    width: 400
    height: 200
    when: windowShown
    // TestCase hides itself by default; typing needs a shown window.
    visible: true

    Component {
        id: fieldComponent
        QbTextField {}
    }
    Component {
        id: inputComponent
        QbTextInput {}
    }
    Component {
        id: changeSpy
        SignalSpy { signalName: "userChangedValue" }
    }

    function makeField(properties) {
        var f = createTemporaryObject(fieldComponent, testCase, properties || {});
        verify(f);
        var spy = createTemporaryObject(changeSpy, testCase, { target: f });
        f.forceActiveFocus();
        return { field: f, spy: spy };
    }
    function type(text) {
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i]);
    }
    function reported(spy) {
        var all = [];
        for (var i = 0; i < spy.count; ++i)
            all.push(spy.signalArguments[i][0]);
        return all;
    }

    function test_looks() {
        var f = makeField().field;
        compare(f.width, 144);
        compare(f.height, 32);
        compare(f.maximumLength, 50);
        compare(f.maxLength, 50);
        compare(f.leftPadding, 8);
        compare(f.color, QbTextFieldDefaultStyles.defaultStyle.foregroundColor);
        // The border shows the focus.
        compare(f.background.border.color, theme.focusBorderColor);
        f.focus = false;
        compare(f.background.border.color, QbTextFieldDefaultStyles.defaultStyle.borderColor);
        var i = createTemporaryObject(inputComponent, testCase);
        compare(i.width, 144);
        compare(i.height, 32);
        compare(i.maximumLength, 50);
    }

    // Every keystroke reports, also where a validator would call the shorter text intermediate.
    function test_everyKeystrokeReports() {
        var t = makeField({ validator: Qt.createQmlObject("import QtQuick 2.9; RegExpValidator { regExp: /[a-z]{3}/ }", testCase) });
        type("abc");
        compare(reported(t.spy), ["a", "ab", "abc"]);
    }

    function test_valueShowsSilently() {
        var t = makeField();
        t.field.value = "Scene 1";
        compare(t.field.text, "Scene 1");
        compare(t.field.confirmedText, "Scene 1");
        t.field.value = "Scene 1";
        compare(t.spy.count, 0);
        keyClick(Qt.Key_End);
        type("2");
        compare(reported(t.spy), ["Scene 12"]);
    }

    function test_confirmMode() {
        var t = makeField({ confirmMode: true });
        var f = t.field;
        type("#f0ce32");
        compare(t.spy.count, 0);
        verify(f.confirmRequired);
        compare(f.color, QbTextFieldDefaultStyles.defaultStyle.confirmRequiredColor);
        keyClick(Qt.Key_Return);
        compare(reported(t.spy), ["#f0ce32"]);
        verify(!f.confirmRequired);
        compare(f.color, QbTextFieldDefaultStyles.defaultStyle.foregroundColor);
        keyClick(Qt.Key_Return);
        compare(t.spy.count, 1);
        // Edited and edited back: the colour goes on Return, nothing is reported.
        type("x");
        keyClick(Qt.Key_Backspace);
        verify(f.confirmRequired);
        keyClick(Qt.Key_Enter);
        verify(!f.confirmRequired);
        compare(t.spy.count, 1);
        // A value from the model waits in the confirm colour; finishing reports nothing.
        f.value = "#52ad22";
        verify(f.confirmRequired);
        keyClick(Qt.Key_Return);
        verify(!f.confirmRequired);
        compare(t.spy.count, 1);
    }

    function test_focusLossFinishesEditing() {
        var t = makeField({ confirmMode: true });
        type("abc");
        t.field.focus = false;
        compare(reported(t.spy), ["abc"]);
    }
}
