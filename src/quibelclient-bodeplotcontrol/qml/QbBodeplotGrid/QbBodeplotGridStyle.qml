import QtQuick 2.9

QtObject {
    property real lineWidthVertical: 1.0
    property real lineWidthHorizontal: 1.0
    property real lineWidthXAchsis: 2.0
    property color backgroundColor: theme.gray09
    property color lineColorVertical: theme.gray07
    property color lineColorHorizontal: theme.gray07
    property color lineColorXAchsis: theme.gray03
}
