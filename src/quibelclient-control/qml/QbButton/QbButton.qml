import QtQuick 2.9
import QtQuick.Templates 2.2 as T
import QuibelClient.Control 1.0

T.AbstractButton {
    id: control

    property bool selectable: false
    property bool selected: false
    property QbButtonStyle styleDefault: selected ? QbButtonDefaultStyles.blueStyle : QbButtonDefaultStyles.defaultStyle
    property QbButtonStyle styleHover: selected ? QbButtonDefaultStyles.blueStyle : QbButtonDefaultStyles.hoverStyle
    property QbButtonStyle styleDisabled: selected ? QbButtonDefaultStyles.blueStyle : QbButtonDefaultStyles.disabledStyle
    // Pressed looks like hovered: there is no pressed slot.
    property QbButtonStyle style: !enabled ? styleDisabled : (hovered || down) ? styleHover : styleDefault
    property alias label: control.text
    property alias horizontalAlignment: txt.horizontalAlignment

    hoverEnabled: theme.hoverEnabled
    implicitWidth: style.defaultWidth !== 0 ? style.defaultWidth : txt.implicitWidth
    implicitHeight: style.defaultHeight !== 0 ? style.defaultHeight : txt.implicitHeight

    // Return and Enter click at once, without press and release.
    Keys.onReturnPressed: {
        event.accepted = true;
        control.clicked();
    }
    Keys.onEnterPressed: {
        event.accepted = true;
        control.clicked();
    }

    contentItem: QbText {
        id: txt
        width: control.width
        text: control.text
        color: control.style.foregroundColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        // Keyboard focus only where focus is "lite", any active focus otherwise.
        readonly property bool focusFrame: theme.buttonFocusLite ? control.visualFocus : control.activeFocus

        color: control.style.backgroundColor
        border.color: focusFrame ? theme.focusBorderColor : control.style.borderColor
        border.width: focusFrame ? theme.focusBorderWidth : control.style.borderWidth

        Rectangle {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: control.style.borderWidth
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 2 * parent.border.width
            height: control.style.bottomLineHeight
            color: control.style.bottomLineColor
            visible: control.selected
        }
    }
}
