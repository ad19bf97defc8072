import QtQuick 2.9
import QtQuick.Templates 2.2 as T
import QuibelClient.Control 1.0

// A real-valued spin box over the template's integers: the inner value is the
// outer one times 10^decimals. The person's changes go out through userChangedValue;
// valueIn only shows a value.
T.SpinBox {
    id: control

    property QbSpinBoxStyle styleDefault: QbSpinBoxDefaultStyles.defaultStyle
    property QbSpinBoxStyle downIndicatorHoverStyle: QbSpinBoxDefaultStyles.downIndicatorHoverStyle
    property QbSpinBoxStyle upIndicatorHoverStyle: QbSpinBoxDefaultStyles.upIndicatorHoverStyle
    property QbSpinBoxStyle style: control.down.hovered ? downIndicatorHoverStyle : control.up.hovered ? upIndicatorHoverStyle : styleDefault
    property string suffix: ""
    property bool confirmMode: false
    property int decimals: 0
    property real valueIn: 0
    property real stepSizeIn: 1
    property real fromIn: 0
    property real toIn: 99
    property real factor: Math.pow(10, control.decimals)
    property bool userEvent: false
    property bool enterEvent: false
    property bool confirmRequired: false
    property real valueOut: 0
    property alias minimumValue: control.fromIn
    property alias maximumValue: control.toIn
    property alias suffixWidth: suffixText.width
    property alias text: textInput.text

    signal userChangedValue(real value)

    function getValueOut() {
        return control.decimals ? control.value / control.factor : control.value;
    }
    // toFixed that never writes a zero with a minus sign.
    function fixed_toFixed(value, prec) {
        var s = value.toFixed(prec);
        if (Math.abs(s) == (-0).toFixed(prec))
            return (0).toFixed(prec);
        return s;
    }
    function report(v) {
        control.valueOut = v;
        control.userChangedValue(v);
    }
    function onEditingFinished() {
        var v = control.getValueOut();
        if (control.confirmMode && textInput.acceptableInput) {
            control.confirmRequired = false;
            if (v != control.valueOut)
                control.report(v);
        }
        control.userEvent = false;
    }
    // Rounds on the decimal text (1.005 gives 1.01); a number whose text is in
    // exponent form has no such text and is rounded numerically.
    function roundedValueIn() {
        if (!control.decimals)
            return control.valueIn;
        if (String(control.valueIn).indexOf("e") >= 0)
            return Math.round(control.valueIn * control.factor) / control.factor;
        return Number(Math.round(control.valueIn + "e+" + control.decimals) + "e-" + control.decimals);
    }
    function takeOverValueIn() {
        var r = roundedValueIn();
        control.value = control.decimals ? Math.round(r * control.factor) : r;
        control.valueOut = r;
    }
    // A number in the "C" locale, or undefined for text it cannot read.
    function readNumber(text) {
        try {
            return Number.fromLocaleString(control.locale, text);
        } catch (e) {
            return undefined;
        }
    }

    editable: true
    wheelEnabled: true
    hoverEnabled: theme.hoverEnabled
    locale: Qt.locale("C")
    from: control.decimals ? Math.round(control.fromIn * control.factor) : control.fromIn
    to: control.decimals ? Math.round(control.toIn * control.factor) : control.toIn
    stepSize: control.decimals ? Math.round(control.stepSizeIn * control.factor) : control.stepSizeIn

    textFromValue: function(value, locale) {
        return control.decimals ? control.fixed_toFixed(Number(value / control.factor), control.decimals)
                                : control.fixed_toFixed(Number(value), 0);
    }
    valueFromText: function(text, locale) {
        if (text === "-" || text === "")
            return Math.min(control.from, control.to);
        var n = control.readNumber(text);
        if (n === undefined || isNaN(n)) {
            // Unreadable text keeps the value, and the field shows it again.
            textInput.text = Qt.binding(function() { return control.fixed_toFixed(control.getValueOut(), control.decimals); });
            return control.value;
        }
        return Math.round(control.decimals ? n * control.factor : n);
    }

    padding: control.style.padding
    leftPadding: padding + (control.down.indicator ? control.down.indicator.width : 0)
    rightPadding: padding + (control.up.indicator ? control.up.indicator.width : 0)
    implicitWidth: control.style.defaultWidth !== 0 ? control.style.defaultWidth
                 : 2 * padding + contentItem.implicitWidth
                   + (control.suffix !== "" ? (suffixText.width !== 0 ? suffixText.width : suffixText.implicitWidth) + control.style.valueSuffixDistance : 0)
                   + (control.up.indicator ? control.up.indicator.implicitWidth : 0)
                   + (control.down.indicator ? control.down.indicator.implicitWidth : 0)
    implicitHeight: control.style.defaultHeight !== 0 ? control.style.defaultHeight
                  : Math.max(contentItem.implicitHeight + topPadding + bottomPadding,
                             control.up.indicator ? control.up.indicator.implicitHeight : 0,
                             control.down.indicator ? control.down.indicator.implicitHeight : 0)
    baselineOffset: contentItem.y + contentItem.baselineOffset

    onValueInChanged: takeOverValueIn()
    // Declaration order must not matter: bindings of decimals and range may come after valueIn.
    Component.onCompleted: takeOverValueIn()

    onValueModified: {
        var v = control.getValueOut();
        if (control.confirmMode && !control.userEvent && !control.enterEvent) {
            control.confirmRequired = true;
            return;
        }
        control.report(v);
        control.enterEvent = false;
        control.userEvent = false;
        control.confirmRequired = false;
    }
    onValueChanged: {
        // A held button steps by auto-repeat: every step is reported at once.
        if (control.confirmMode && (control.up.pressed || control.down.pressed)) {
            control.report(control.getValueOut());
            control.confirmRequired = false;
        }
    }

    Keys.onUpPressed: {
        control.userEvent = true;
        control.increase();
        control.valueModified();
    }
    Keys.onDownPressed: {
        control.userEvent = true;
        control.decrease();
        control.valueModified();
    }

    contentItem: QbTextInput {
        id: textInput

        text: control.fixed_toFixed(control.getValueOut(), control.decimals)
        color: control.confirmRequired ? control.style.confirmRequiredColor : control.style.foregroundColor
        horizontalAlignment: control.suffix !== "" ? Qt.AlignRight : Qt.AlignHCenter
        // The unit sits inside the field, its distance to the value within the padding: the
        // control's own padding keeps it clear of the up button.
        rightPadding: control.suffix !== "" ? (suffixText.width !== 0 ? suffixText.width : suffixText.implicitWidth)
                                              + control.style.valueSuffixDistance
                                            : 0
        readOnly: !control.editable
        maximumLength: control.decimals ? 50
                     : Math.max(control.fixed_toFixed(Math.min(control.from, control.to)).length,
                                control.fixed_toFixed(Math.max(control.from, control.to)).length)

        onTextEdited: {
            if (control.confirmMode) {
                control.confirmRequired = true;
                return;
            }
            var v = (text === "" || text === "-") ? 0 : control.readNumber(text);
            // Text the locale cannot read (a letter on its way) reports nothing.
            if (v === undefined || isNaN(v))
                return;
            control.report(v);
        }
        onEditingFinished: {
            control.enterEvent = true;
            control.onEditingFinished();
        }
        Keys.onSpacePressed: {}

        // Made once, from the kind of range at completion; its limits stay bound.
        Component.onCompleted: {
            if (control.decimals)
                validator = Qt.createQmlObject("import QtQuick 2.9; import QuibelClient.Control 1.0; QbTextFieldDoubleValidator {"
                                               + " bottom: Math.min(control.fromIn, control.toIn); top: Math.max(control.fromIn, control.toIn);"
                                               + " decimals: control.decimals; notation: DoubleValidator.StandardNotation }",
                                               control, "doubleValidator");
            else
                validator = Qt.createQmlObject("import QtQuick 2.9; import QuibelClient.Control 1.0; QbTextFieldIntValidator {"
                                               + " bottom: Math.min(control.from, control.to); top: Math.max(control.from, control.to) }",
                                               control, "intValidator");
        }

        QbText {
            id: suffixText
            text: control.suffix
            elide: Text.ElideRight
            horizontalAlignment: Qt.AlignRight
            rightPadding: 1
            color: textInput.color
            x: textInput.width - width
            y: textInput.height / 2 - height / 2
            // The unit gives way when the value grows too wide for the field.
            visible: control.suffix === "" ? false : textInput.implicitWidth < suffixText.x + suffixText.implicitWidth
        }

        Rectangle {
            x: -control.leftPadding
            y: -control.padding
            width: control.width
            height: control.height
            color: "transparent"
            border.color: theme.focusBorderColor
            border.width: theme.focusBorderWidth
            visible: control.activeFocus
        }
    }

    background: Rectangle {
        color: "transparent"
        border.color: control.style.borderColor
        border.width: control.style.borderWidth
    }

    down.indicator: Rectangle {
        x: control.style.borderWidth
        y: control.style.borderWidth
        height: control.height - control.style.borderWidth * 2
        implicitWidth: control.style.defaultDownIndicatorWidth
        implicitHeight: control.style.defaultDownIndicatorHeight
        color: control.style.downIndicatorColor

        Rectangle {
            width: parent.width / 3
            height: 2
            x: (parent.width - width) / 2
            y: (parent.height - height) / 2
            color: control.style.foregroundColor
        }
    }

    up.indicator: Rectangle {
        x: control.width - width - control.style.borderWidth
        y: control.style.borderWidth
        height: control.height - control.style.borderWidth * 2
        implicitWidth: control.style.defaultUpIndicatorWidth
        implicitHeight: control.style.defaultUpIndicatorHeight
        color: control.style.upIndicatorColor

        Rectangle {
            width: parent.width / 3
            height: 2
            x: (parent.width - width) / 2
            y: (parent.height - height) / 2
            color: control.style.foregroundColor
        }
        Rectangle {
            width: 2
            height: parent.width / 3
            x: (parent.width - width) / 2
            y: (parent.height - height) / 2
            color: control.style.foregroundColor
        }
    }

    // Sees every press and wheel turn first, notes where it came from, and passes it on.
    MouseArea {
        anchors.fill: parent
        z: 10
        propagateComposedEvents: true
        onPressed: {
            control.enterEvent = false;
            control.userEvent = true;
            mouse.accepted = false;
        }
        onReleased: mouse.accepted = false
        onClicked: mouse.accepted = false
        onDoubleClicked: mouse.accepted = false
        onPositionChanged: mouse.accepted = false
        onPressAndHold: mouse.accepted = false
        onWheel: {
            if ((control.value === control.from && wheel.angleDelta.y < 0) || (control.value === control.to && wheel.angleDelta.y > 0))
                control.userEvent = false;
            else
                control.userEvent = true;
            wheel.accepted = false;
        }
    }
}
