import QtQuick 2.9

QtObject {
    readonly property color backgroundColor: theme.gray06
}
