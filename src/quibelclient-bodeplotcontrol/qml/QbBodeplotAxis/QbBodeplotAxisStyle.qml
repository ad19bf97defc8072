import QtQuick 2.6

QtObject {
    property real width: 1.9
    property color color: theme.gray02
    property string fontFamily: theme.fontFamily
    property real fontSize: theme.dp(6)
}
