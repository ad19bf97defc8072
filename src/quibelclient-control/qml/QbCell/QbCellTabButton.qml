import QtQuick 2.9
import QuibelClient.Control 1.0

// A tab that does not stay checked when clicked.
QbTabButton {
    checkable: false
    // A tab bar makes its tabs checkable when they are added; this one stays a push tab.
    onCheckableChanged: {
        if (checkable)
            checkable = false;
    }
    topPadding: 2
    bottomPadding: 2
    height: parent ? parent.height : implicitHeight
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
}
