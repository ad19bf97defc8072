import QtQuick 2.9

// Content of a flyout window in the tests: shows what its window hands to it.
Rectangle {
    readonly property var params: parent ? parent.flyoutWindowParams : undefined
    color: "#00ff00"
}
