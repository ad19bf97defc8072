import QtQuick 2.6
import QtQuick.Layouts 1.1
import QuibelClient.Control 1.0

// One cell of the supervision table: a framed lamp (red, or green when asked) or, never lit,
// the frame of a text cell whose label is declared inside it.
Rectangle {
    property bool active: false
    property bool green: false
    readonly property string test_active: active ? "true" : "false"

    width: theme.dp(16)
    height: parent ? parent.height : 0
    color: !active ? "transparent" : (green ? theme.green01 : theme.red01)
    border.width: theme.dp(1)
    border.color: theme.black
}
