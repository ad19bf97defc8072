import QtQuick 2.9
import QtQuick.Templates 2.2 as T
import QuibelClient.Control 1.0

// The model's value comes in through value, the person's edits go out through
// userChangedValue; confirmedText keeps values from the model from echoing back.
T.TextField {
    id: control

    property QbTextFieldStyle styleDefault: QbTextFieldDefaultStyles.defaultStyle
    property QbTextFieldStyle style: styleDefault
    property string value: ""
    property bool confirmMode: false
    property bool confirmRequired: false
    property string confirmedText: ""
    property alias maxLength: control.maximumLength

    signal userChangedValue(string text)

    implicitWidth: style.defaultWidth
    implicitHeight: style.defaultHeight
    font.pixelSize: style.fontSize
    font.family: style.fontFamily
    color: confirmRequired ? style.confirmRequiredColor : style.foregroundColor
    selectionColor: style.selectionColor
    selectedTextColor: control.color
    verticalAlignment: TextInput.AlignVCenter
    renderType: Text.NativeRendering
    selectByMouse: true
    maximumLength: 50
    leftPadding: theme.dp(8)
    rightPadding: theme.dp(8)

    onValueChanged: {
        confirmedText = value;
        text = value;
    }
    onTextChanged: {
        if (confirmMode) {
            confirmRequired = true;
        } else if (confirmedText !== text) {
            confirmedText = text;
            userChangedValue(text);
        }
    }
    onEditingFinished: {
        if (!confirmMode)
            return;
        confirmRequired = false;
        if (confirmedText !== text) {
            confirmedText = text;
            userChangedValue(confirmedText);
        }
    }

    // The template sizes the background to the whole field.
    background: Rectangle {
        color: control.style.backgroundColor
        border.color: control.activeFocus ? theme.focusBorderColor : control.style.borderColor
        border.width: control.activeFocus ? theme.focusBorderWidth : control.style.borderWidth
    }
}
