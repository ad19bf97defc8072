import QtQuick 2.9

// Palette, font and sizes of every control; an application derives its own theme from it.
QtObject {
    property bool hoverEnabled: true
    property bool buttonFocusLite: Qt.platform.os === "windows"

    readonly property color gray01: "#efefef"
    readonly property color gray02: "#a0a0a0"
    readonly property color gray03: "#646464"
    readonly property color gray04: "#5a5a5a"
    readonly property color gray05: "#505050"
    readonly property color gray06: "#3c3c3c"
    readonly property color gray07: "#323232"
    readonly property color gray08: "#282828"
    readonly property color gray09: "#191919"
    readonly property color black: "#000000"
    readonly property color blue01: "#085cb9"
    readonly property color blue02: "#042E5A"
    readonly property color blue03: "#112b4d"
    readonly property color red01: "#cb2008"
    readonly property color red02: "#8d3b25"
    readonly property color red03: "#713424"
    readonly property color green01: "#52ad22"
    readonly property color green02: "#416E29"
    readonly property color green03: "#365b11"
    readonly property color yellow01: "#f0ce32"
    readonly property color yellow02: "#ab8007"
    readonly property color yellow03: "#996f06"

    property color accentColor1: blue01
    property color accentColor2: blue02

    readonly property var fontFamily: "Tamsel Sans"

    readonly property real focusBorderWidth: 1.0
    readonly property color focusBorderColor: blue01

    // Design units to pixels; a derived theme scales the whole interface here.
    function dp(x) {
        return x;
    }

    function convertRange(value, r1, r2) {
        return (value - r1[0]) * (r2[1] - r2[0]) / (r1[1] - r1[0]) + r2[0];
    }
}
