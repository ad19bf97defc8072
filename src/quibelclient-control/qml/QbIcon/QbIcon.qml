import QtQuick 2.9
import QuibelClient.Control 1.0

// A themed icon through the "quibel" image provider.
Image {
    id: root

    property string key: ""
    property string colorKey: "gray02"
    property string sizeClass: "S"

    // Edge of a size class in design units; undefined outside the table.
    function getSize(sizeClass) {
        if (sizeClass == "XXS")
            return 8;
        if (sizeClass == "XS")
            return 16;
        if (sizeClass == "S")
            return 24;
        if (sizeClass == "M")
            return 32;
        if (sizeClass == "L")
            return 48;
        return undefined;
    }

    source: key ? "image://quibel/ui/icons/" + key + "_" + colorKey + "_" + getSize(sizeClass) + "x" + getSize(sizeClass) : ""
    // An unknown size class leaves the size unassigned: the image keeps its own.
    width: getSize(sizeClass) === undefined ? undefined : theme.dp(getSize(sizeClass))
    height: getSize(sizeClass) === undefined ? undefined : theme.dp(getSize(sizeClass))
}
