import QtQuick 2.9
import QtQuick.Controls 2.2 as T
import QuibelClient.Control 1.0

T.TabButton {
    id: control

    property QbTabButtonStyle styleDefault: QbTabButtonDefaultStyles.defaultStyle
    property QbTabButtonStyle styleHover: QbTabButtonDefaultStyles.hoverStyle
    property QbTabButtonStyle styleSelected: QbTabButtonDefaultStyles.selectedStyle
    // Checked outranks hover and press; a disabled tab keeps its look.
    property QbTabButtonStyle style: checked ? styleSelected : (hovered || down) ? styleHover : styleDefault
    property alias horizontalAlignment: txt.horizontalAlignment

    hoverEnabled: theme.hoverEnabled
    implicitWidth: style.defaultWidth !== 0 ? style.defaultWidth : txt.implicitWidth
    implicitHeight: style.defaultHeight !== 0 ? style.defaultHeight : txt.implicitHeight

    // Return and Enter click at once; checking stays with pointer and Space.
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
            visible: (control.checkable || control.checked) && control.style.bottomLineVisible
        }
    }
}
