import QtQuick 2.9
import QtQuick.Controls 2.2
import QtQuick.Templates 2.2 as T
import QuibelClient.Control 1.0

// A drop-down list; the current entry can be chosen by its text. Only the
// person's choice emits the template's activated.
T.ComboBox {
    id: control

    property QbComboBoxStyle styleDefault: QbComboBoxDefaultStyles.defaultStyle
    property QbComboBoxStyle style: styleDefault
    property int itemsDisplayed: 0
    property string currentIndexFromString: ""

    function selectCurrentIndexFromString(value) {
        var index = control.find(value);
        if (index !== -1)
            control.currentIndex = index;
    }

    hoverEnabled: theme.hoverEnabled
    implicitWidth: control.style.defaultWidth !== 0 ? control.style.defaultWidth
                 : contentItem.implicitWidth + leftPadding + rightPadding
    implicitHeight: control.style.defaultHeight !== 0 ? control.style.defaultHeight
                  : Math.max(contentItem.implicitHeight, indicator ? indicator.implicitHeight : 0) + topPadding + bottomPadding
    baselineOffset: contentItem.y + contentItem.baselineOffset
    leftPadding: padding + (control.mirrored && indicator && indicator.visible ? indicator.width : 0)
    rightPadding: padding + (!control.mirrored && indicator && indicator.visible ? indicator.width : 0)

    onCurrentIndexFromStringChanged: control.selectCurrentIndexFromString(control.currentIndexFromString)
    // A text set before the model was bound applies once both are there.
    Component.onCompleted: control.currentIndexFromStringChanged()

    indicator: Rectangle {
        width: control.style.indicatorWidth
        height: control.height - control.background.border.width * 2
        y: control.background.border.width
        x: control.mirrored ? control.padding : control.width - width - control.contentItem.background.border.width
        color: ((control.editable && theme.hoverEnabled && indicatorMouseArea.containsMouse) || (!control.editable && control.hovered))
               ? control.style.hoveredIndicatorColor : control.style.indicatorBackgroundColor

        QbText {
            anchors.fill: parent
            text: "▼"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: width / 2
        }
        // Only tells whether the pointer is over the arrow; every event goes on.
        MouseArea {
            id: indicatorMouseArea
            anchors.fill: parent
            visible: control.editable
            hoverEnabled: theme.hoverEnabled
            propagateComposedEvents: true
            onPressed: mouse.accepted = false
            onReleased: mouse.accepted = false
            onClicked: mouse.accepted = false
            onDoubleClicked: mouse.accepted = false
            onPositionChanged: mouse.accepted = false
            onPressAndHold: mouse.accepted = false
            onWheel: wheel.accepted = false
        }
    }

    contentItem: QbTextField {
        text: control.editable ? control.editText : control.displayText
        enabled: control.editable
        readOnly: control.popup.visible
        inputMethodHints: control.inputMethodHints
        validator: control.validator

        Rectangle {
            x: control.background.x
            width: control.width !== 0 ? control.width : control.implicitWidth
            height: control.height !== 0 ? control.height : control.implicitHeight
            color: "transparent"
            border.color: theme.focusBorderColor
            border.width: theme.focusBorderWidth
            visible: (theme.buttonFocusLite ? control.visualFocus : control.activeFocus) || parent.activeFocus
        }
    }

    delegate: ItemDelegate {
        id: row
        width: control.width !== 0 ? control.width : control.implicitWidth
        height: (control.height !== 0 ? control.height : control.implicitHeight) + control.spacing
        hoverEnabled: control.hoverEnabled
        highlighted: control.highlightedIndex === index
        contentItem: QbText {
            text: control.textRole ? (Array.isArray(control.model) ? modelData[control.textRole] : model[control.textRole]) : modelData
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: "transparent"
            Rectangle {
                anchors.fill: parent
                anchors.topMargin: control.spacing
                anchors.bottomMargin: control.spacing
                color: row.highlighted ? control.style.currentItemColor
                     : row.hovered ? control.style.hoveredItemColor : "transparent"
            }
        }
    }

    popup: T.Popup {
        y: control.height
        width: control.width !== 0 ? control.width : control.implicitWidth
        implicitHeight: Math.min(control.itemsDisplayed == 0 ? Number.POSITIVE_INFINITY : control.height * control.itemsDisplayed,
                                 contentItem.implicitHeight)

        contentItem: ListView {
            id: listview
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            highlightRangeMode: ListView.ApplyRange
            highlightMoveDuration: 0
            snapMode: ListView.SnapToItem
            ScrollIndicator.vertical: ScrollIndicator { id: scroll }
        }

        background: Rectangle {
            color: control.style.popupColor
        }

        onVisibleChanged: {
            if (visible && control.itemsDisplayed < control.count)
                scroll.active = true;
        }
    }

    background: Rectangle {
        color: control.style.backgroundColor
        border.color: control.style.borderColor
        border.width: control.style.borderWidth
    }
}
