import QtQuick 2.9

QtObject {
    readonly property color backgroundColor: theme.gray07
    readonly property color foregroundColor: theme.gray01
}
