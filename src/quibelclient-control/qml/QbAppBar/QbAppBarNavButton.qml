import QtQuick 2.9
import QuibelClient.Control 1.0

// A navigation tile: icon above a label, an accent line while its screen is active.
// Its own enabled only changes the look and mutes clicked; the pointer still reaches it.
Item {
    id: root

    property bool enabled: true
    property bool selected: true
    property string iconKey: ""
    property QbAppBarNavButtonStyle style: QbAppBarNavButtonDefaultStyles.defaultStyle
    property QbAppBarNavButtonStyle styleDefault: QbAppBarNavButtonDefaultStyles.defaultStyle
    property QbAppBarNavButtonStyle styleHover: QbAppBarNavButtonDefaultStyles.hoverStyle
    property QbAppBarNavButtonStyle styleSelected: QbAppBarNavButtonDefaultStyles.selectedStyle
    property QbAppBarNavButtonStyle styleDisabled: QbAppBarNavButtonDefaultStyles.disabledStyle
    property alias label: label.text
    // A short count shown in the tile's corner; empty shows none.
    property string badgeText: ""

    signal clicked()

    width: style.defaultWidth
    height: style.defaultHeight

    Rectangle {
        id: background
        anchors.fill: parent
        anchors.margins: root.style.margins
        color: root.style.backgroundColor

        QbIcon {
            id: icon
            sizeClass: "M"
            key: root.iconKey
            anchors.top: parent.top
            anchors.topMargin: root.style.iconMarginTop
            anchors.horizontalCenter: parent.horizontalCenter
        }

        Text {
            id: label
            anchors.top: icon.bottom
            width: parent.width
            height: root.style.labelLineHeight
            color: root.style.foregroundColor
            font.pixelSize: root.style.labelFontSize
            font.family: root.style.labelFontFamily
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            textFormat: Text.PlainText
            renderType: Text.NativeRendering
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: root.style.bottomLineHeight
            color: root.style.bottomLineColor
            visible: root.style.bottomLineVisible
        }

        Rectangle {
            objectName: "badge"
            readonly property string test_text: badgeLabel.text
            visible: root.badgeText !== ""
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 2
            width: Math.max(height, badgeLabel.implicitWidth + 6)
            height: 14
            radius: height / 2
            color: theme.yellow01
            Text {
                id: badgeLabel
                anchors.centerIn: parent
                text: root.badgeText
                color: theme.gray09
                font.pixelSize: 10
                font.bold: true
                textFormat: Text.PlainText
            }
        }

        MouseArea {
            id: mouseArea

            // Hover counts once the pointer moves inside the tile. A pointer resting where a
            // closing popup left it (the file menu's entries lie over the tiles) is handed to
            // the tile again without moving, and must not make it look like a second selection.
            property bool pointerMoved: false
            property point enteredAt

            anchors.fill: parent
            hoverEnabled: root.visible && theme.hoverEnabled
            onEntered: {
                enteredAt = Qt.point(mouseX, mouseY);
                pointerMoved = false;
            }
            onExited: pointerMoved = false
            onPositionChanged: {
                if (mouse.x !== enteredAt.x || mouse.y !== enteredAt.y)
                    pointerMoved = true;
            }
            onClicked: {
                if (root.enabled)
                    root.clicked();
            }
        }

        // The first state whose condition holds wins: disabled, selected, hover.
        states: [
            State {
                name: "DISABLED"
                when: !root.enabled
                PropertyChanges { target: root; style: root.styleDisabled }
            },
            State {
                name: ""
                PropertyChanges { target: root; style: root.styleDefault }
            },
            State {
                name: "ACTIVE"
                when: root.selected || (root.ListView.view !== null && root.ListView.isCurrentItem)
                PropertyChanges { target: root; style: root.styleSelected }
            },
            State {
                name: "HOVER"
                when: theme.hoverEnabled && mouseArea.containsMouse && mouseArea.pointerMoved
                PropertyChanges { target: root; style: root.styleHover }
            }
        ]
    }
}
