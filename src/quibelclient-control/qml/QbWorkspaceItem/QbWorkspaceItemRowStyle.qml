import QtQuick 2.9

QtObject {
    readonly property color backgroundColor: theme.gray08
    readonly property color foregroundColor: theme.gray02
}
