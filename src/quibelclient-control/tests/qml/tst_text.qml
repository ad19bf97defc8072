import QtQuick 2.9
import QtTest 1.2
import QuibelClient.Control 1.0

TestCase {
    id: testCase
    name: "TextLabelIcon"
    width: 400
    height: 200
    when: windowShown
    // TestCase hides itself by default; the controls under test need a shown window.
    visible: true

    Component {
        id: iconComponent
        QbIcon {}
    }
    Component {
        id: textComponent
        QbText {}
    }
    Component {
        id: labelComponent
        QbLabel { text: "Label" }
    }
    Component {
        id: selectorComponent
        QbThemeSelector {}
    }
    Component {
        id: doubleTheme
        QbTheme { function dp(x) { return 2 * x; } }
    }

    function publish(component) {
        var selector = createTemporaryObject(selectorComponent, null);
        selector.themeComponent = component;
    }
    function cleanup() {
        publish(Qt.createComponent("qrc:/qml/QbTheme/QbTheme.qml"));
    }

    function test_iconSource_data() {
        return [
            { tag: "S", key: "search", sizeClass: "S", source: "image://quibel/ui/icons/search_gray02_24x24", edge: 24 },
            { tag: "XXS", key: "search", sizeClass: "XXS", source: "image://quibel/ui/icons/search_gray02_8x8", edge: 8 },
            { tag: "XS", key: "search", sizeClass: "XS", source: "image://quibel/ui/icons/search_gray02_16x16", edge: 16 },
            { tag: "M", key: "search", sizeClass: "M", source: "image://quibel/ui/icons/search_gray02_32x32", edge: 32 },
            { tag: "L", key: "search", sizeClass: "L", source: "image://quibel/ui/icons/search_gray02_48x48", edge: 48 },
            { tag: "empty key", key: "", sizeClass: "S", source: "", edge: 24 },
        ];
    }
    function test_iconSource(data) {
        var icon = createTemporaryObject(iconComponent, testCase, { key: data.key, sizeClass: data.sizeClass });
        compare(icon.source.toString(), data.source);
        compare(icon.width, data.edge);
        compare(icon.height, data.edge);
        compare(icon.getSize(data.sizeClass), data.edge);
    }

    function test_iconOutsideTheTableTakesItsNaturalSize() {
        var icon = createTemporaryObject(iconComponent, testCase, { key: "search", sizeClass: "XL" });
        verify(icon.source.toString().endsWith("undefinedxundefined"));
        compare(icon.getSize("XL"), undefined);
        tryCompare(icon, "status", Image.Ready);
        // The placeholder of the built assets, at its file size.
        compare(icon.width, icon.implicitWidth);
        verify(icon.width > 0);
    }

    function test_iconKeyClearsAndLoads() {
        var icon = createTemporaryObject(iconComponent, testCase, { key: "arrow_down" });
        tryCompare(icon, "status", Image.Ready);
        icon.key = "";
        compare(icon.status, Image.Null);
        icon.key = "arrow_right";
        tryCompare(icon, "status", Image.Ready);
    }

    function test_iconWithDoubledDp() {
        publish(doubleTheme);
        var icon = createTemporaryObject(iconComponent, testCase, { key: "search", sizeClass: "XXS" });
        compare(icon.width, 16);
        compare(icon.height, 16);
        compare(icon.source.toString(), "image://quibel/ui/icons/search_gray02_8x8");
    }

    function test_text() {
        var t = createTemporaryObject(textComponent, testCase, { text: "<b>bold</b>" });
        compare(t.color, theme.gray01);
        compare(t.font.pixelSize, 12);
        compare(t.font.family, "Tamsel Sans");
        compare(t.textFormat, Text.PlainText);
        compare(t.renderType, Text.NativeRendering);
        compare(t.width, t.implicitWidth);
        // Plain text: the markup characters are shown and take room.
        var plain = createTemporaryObject(textComponent, testCase, { text: "bold" });
        verify(t.implicitWidth > plain.implicitWidth);
        compare(t.lineCount, 1);
    }

    function test_label() {
        var l = createTemporaryObject(labelComponent, testCase);
        compare(l.width, 144);
        compare(l.height, 32);
        compare(l.color, "#a0a0a0");
        compare(l.leftPadding, 8);
        compare(l.verticalAlignment, Text.AlignVCenter);
        compare(l.textFormat, Text.PlainText);
        compare(l.style, QbLabelDefaultStyles.defaultStyle);
        publish(doubleTheme);
        compare(l.width, 288);
        compare(l.leftPadding, 16);
        compare(l.font.pixelSize, 24);
    }

    function test_fonts_data() {
        return [
            { tag: "Regular", file: "TamselSans-Regular.ttf" },
            { tag: "Italic", file: "TamselSans-Italic.ttf" },
            { tag: "BoldItalic", file: "TamselSans-BoldItalic.ttf" },
            { tag: "Bold", file: "TamselSans-Bold.ttf" },
        ];
    }
    function test_fonts(data) {
        var loader = createTemporaryQmlObject('import QtQuick 2.9; FontLoader { source: "qrc:/' + data.file + '" }', testCase);
        tryCompare(loader, "status", FontLoader.Ready);
        compare(loader.name, "Tamsel Sans");
    }

    function test_sharedDefaultStyles() {
        var a = createTemporaryQmlObject('import QtQuick 2.9; import QuibelClient.Control 1.0; QtObject { property QtObject s: QbButtonDefaultStyles.defaultStyle }', testCase);
        var b = createTemporaryQmlObject('import QtQuick 2.9; import QuibelClient.Control 1.0; QtObject { property QtObject s: QbButtonDefaultStyles.defaultStyle }', testCase);
        verify(a.s !== null);
        verify(a.s === b.s);
    }
}
