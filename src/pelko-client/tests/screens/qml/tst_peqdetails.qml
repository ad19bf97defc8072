import QtQuick 2.9
import QtTest 1.2
import "ScreenHelpers.js" as H

// The PEQ filter editor in a main window over real equaliser entities: which cells a picked
// filter shows and where, what each control sends, and that nothing moves by itself.
TestCase {
    id: testCase
    name: "PeqFilterDetails"
    when: windowShown

    property var win: null
    property var panel: null
    property var seen: []

    readonly property var signalNames: ["pointSelected", "typeChanged", "bypassChanged", "frequencyChanged",
                                         "gainChanged", "qualityChanged", "slopeChanged", "reset", "bypassAllChanged"]

    function init() {
        fixture.resetState(true);
        win = H.createMainWindow(testCase);
        seen = [];
    }

    function cleanup() {
        if (panel)
            panel.destroy();
        panel = null;
        win.destroy();
        win = null;
        wait(0);
        entities.removeAll();
    }

    function makePanel(properties) {
        var component = Qt.createComponent("qrc:/PeqFilterDetails.qml");
        verify(component.status === Component.Ready, component.errorString());
        var props = { width: 1000 };
        for (var k in properties)
            props[k] = properties[k];
        panel = component.createObject(win.contentItem, props);
        verify(panel !== null);
        for (var i = 0; i < signalNames.length; ++i)
            panel[signalNames[i]].connect(recorder(signalNames[i]));
        waitForRendering(win.contentItem);
        return panel;
    }

    function recorder(name) {
        return function() { testCase.seen.push({ name: name, args: Array.prototype.slice.call(arguments) }); };
    }

    function el(key) { return H.item(testCase, panel, key); }

    // A bank of three filters, the second one of the given type and slope, optionally picked.
    function bank(type, slope, pick) {
        var eq = entities.equalizer([
            { typeKey: "PEQ", slopeKey: "12", freq: 100, gain: 1, quality: 1 },
            { typeKey: type, slopeKey: slope, freq: 1000, gain: -2, quality: 0.7, bypass: false },
            { typeKey: "PEQ", slopeKey: "12", freq: 5000, gain: 3, quality: 2 }
        ], { eqBankServerId: "{0000000b-0000-0000-0000-000000000001}", bypass: false });
        var ids = entities.filterIds(eq);
        if (pick)
            entities.set(eq, "selectedEqualizerFilterId", ids[1]);
        return { eq: eq, ids: ids };
    }

    function serverIdOf(filterId) {
        var proxy = Qt.createQmlObject("import QuibelClient.ModelQmlBridge 1.0; QbEntityProxy {}", testCase);
        proxy.entityId = filterId;
        var id = String(proxy.data.eqFilterServerId);
        proxy.destroy();
        return id;
    }

    // The visible value cells of the picked filter with their grid columns, and the labels.
    function layout() {
        var keys = ["peq_eq_gain_edit", "peq_eq_slope_edit", "peq_eq_order_edit", "peq_eq_quality_edit", "peq_eq_quality2_edit"];
        var shown = {};
        for (var i = 0; i < keys.length; ++i) {
            var cell = el(keys[i]);
            if (cell.visible)
                shown[keys[i].replace("peq_eq_", "").replace("_edit", "")] = cell.grid.column;
        }
        return shown;
    }

    function visibleLabels() {
        var texts = H.visibleTexts(panel);
        var labels = ["Gain", "Slope", "Order", "Quality"];
        return labels.filter(function(l) { return texts.indexOf(l) >= 0; });
    }

    function typeButtons() {
        var keys = ["HP", "LS", "PEQ", "HS", "LP", "AP"];
        var found = [];
        for (var i = 0; i < keys.length; ++i) {
            var b = fixture.find(panel, "peq_eq_type_edit_" + keys[i]);
            if (b)
                found.push({ key: keys[i], selected: b.selected });
        }
        return found;
    }

    function test_cellsPerType_data() {
        return [
            { tag: "PEQ", type: "PEQ", slope: "12", allPass: true, cells: { gain: 15, quality: 18 }, labels: ["Gain", "Quality"], selected: "PEQ" },
            { tag: "LS", type: "LS", slope: "6", allPass: true, cells: { gain: 15, slope: 18 }, labels: ["Gain", "Slope"], selected: "LS" },
            { tag: "HS 12", type: "HS", slope: "12", allPass: false, cells: { gain: 15, slope: 18 }, labels: ["Gain", "Slope"], selected: "HS" },
            { tag: "HP 6", type: "HP", slope: "6", allPass: true, cells: { slope: 15 }, labels: ["Slope"], selected: "HP" },
            { tag: "HP 12", type: "HP", slope: "12", allPass: true, cells: { slope: 15, quality2: 18 }, labels: ["Slope", "Quality"], selected: "HP" },
            { tag: "LP 12", type: "LP", slope: "12", allPass: false, cells: { slope: 15, quality2: 18 }, labels: ["Slope", "Quality"], selected: "LP" },
            { tag: "AP 1st", type: "AP", slope: "6", allPass: true, cells: { order: 15 }, labels: ["Order"], selected: "AP" },
            { tag: "AP 2nd", type: "AP", slope: "12", allPass: true, cells: { order: 15, quality2: 18 }, labels: ["Order", "Quality"], selected: "AP" },
            { tag: "AP not offered", type: "AP", slope: "12", allPass: false, cells: { order: 15, quality2: 18 }, labels: ["Order", "Quality"], selected: "" },
            { tag: "unknown type", type: "", slope: "", allPass: true, cells: { gain: 15 }, labels: [], selected: "" }
        ];
    }
    function test_cellsPerType(data) {
        var b = bank(data.type, data.slope, true);
        makePanel({ equalizerId: b.eq, supportsAllPass: data.allPass });
        compare(panel.height, theme.dp(116));
        compare(layout(), data.cells);
        compare(visibleLabels(), data.labels);
        var types = typeButtons();
        compare(types.map(function(t) { return t.key; }),
                data.allPass ? ["HP", "LS", "PEQ", "HS", "LP", "AP"] : ["HP", "LS", "PEQ", "HS", "LP"]);
        compare(types.filter(function(t) { return t.selected; }).map(function(t) { return t.key; }),
                data.selected ? [data.selected] : []);
        for (var key in { "6": 0, "12": 0 }) {
            // Slope and order buttons both show the one slope key.
            compare(el("peq_eq_slope_edit_" + key).selected, data.slope === key, "slope " + key);
            compare(el("peq_eq_order_edit_" + key).selected, data.slope === key, "order " + key);
        }
        compare(el("peq_eq_slope_edit_6").label, "6 dB");
        compare(el("peq_eq_order_edit_12").label, "2nd");
        // Always there for a picked filter.
        verify(el("peq_eq_bypass_edit").visible && el("peq_eq_type_edit").visible && el("peq_eq_freq_edit").visible);
        compare(el("peq_eq_freq_edit").valueIn, 1000);
        if (data.cells.quality2 !== undefined) {
            compare(el("peq_eq_quality2_edit").fromIn, 0.4);
            compare(el("peq_eq_quality2_edit").toIn, 2);
        }
        if (data.cells.quality !== undefined)
            compare(el("peq_eq_quality_edit").toIn, 40);
    }

    function test_noEqualizer_data() {
        return [{ tag: "empty id", id: "" }, { tag: "unknown id", id: "{ffffffff-0000-0000-0000-00000000000f}" }];
    }
    function test_noEqualizer(data) {
        makePanel({ equalizerId: data.id });
        compare(fixture.findAll(panel, "peq_eq_type_edit_HP").length, 1);
        compare(fixture.find(panel, "peq_eqselection_1"), null, "no filter buttons");
        compare(layout(), {});
        verify(!el("peq_eq_bypass_edit").visible && !el("peq_eq_freq_edit").visible && !el("peq_eq_type_edit").visible);
        compare(el("peq_bypass_all").selected, false);
        mouseClick(el("peq_bypass_all"));
        mouseClick(el("peq_flatten"));
        H.answer(testCase, win, "yes");
        compare(seen, [], "no bank, no signal");
    }

    function test_nothingPicked() {
        var b = bank("PEQ", "12", false);
        makePanel({ equalizerId: b.eq });
        compare(layout(), {});
        verify(!el("peq_eq_bypass_edit").visible && !el("peq_eq_type_edit").visible && !el("peq_eq_freq_edit").visible);
        var texts = H.visibleTexts(panel);
        var expected = ["Flatten all EQ", "FLATTEN", "Bypass all EQ", "BYPASS ALL", "EQ"];
        for (var i = 0; i < expected.length; ++i)
            verify(texts.indexOf(expected[i]) >= 0, expected[i]);
        var hidden = ["Bypass", "BYPASS", "Type", "Frequency", "Gain", "Slope", "Order", "Quality"];
        for (i = 0; i < hidden.length; ++i)
            compare(texts.indexOf(hidden[i]), -1, hidden[i]);
        compare([el("peq_eqselection_1").label, el("peq_eqselection_2").label, el("peq_eqselection_3").label], ["1", "2", "3"]);
        compare(el("peq_eqselection_1").width, theme.dp(24));
    }

    function test_selectionFollowsTheBank() {
        var b = bank("PEQ", "12", true);
        makePanel({ equalizerId: b.eq });
        compare([1, 2, 3].map(function(i) { return el("peq_eqselection_" + i).selected; }), [false, true, false]);
        mouseClick(el("peq_eqselection_3"));
        compare(seen.length, 1);
        compare(seen[0].name, "pointSelected");
        compare(String(seen[0].args[0]), b.ids[2], "the client id");
        compare([1, 2, 3].map(function(i) { return el("peq_eqselection_" + i).selected; }), [false, true, false],
                "a click does not move the highlight");
        entities.set(b.eq, "selectedEqualizerFilterId", b.ids[2]);
        compare([1, 2, 3].map(function(i) { return el("peq_eqselection_" + i).selected; }), [false, false, true]);
        compare(el("peq_eq_freq_edit").valueIn, 5000, "the cells follow the picked filter");
    }

    function test_togglesSendTheNegation() {
        var b = bank("HP", "6", true);
        makePanel({ equalizerId: b.eq, supportsAllPass: true });
        var server = serverIdOf(b.ids[1]);
        mouseClick(el("peq_eq_bypass_edit"));
        mouseClick(el("peq_eq_bypass_edit"));
        entities.set(b.ids[1], "bypass", true);
        compare(el("peq_eq_bypass_edit").selected, true);
        mouseClick(el("peq_eq_bypass_edit"));
        mouseClick(el("peq_bypass_all"));
        entities.set(b.eq, "bypass", true);
        mouseClick(el("peq_bypass_all"));
        mouseClick(el("peq_eq_slope_edit_12"));
        mouseClick(el("peq_eq_type_edit_AP"));
        var bankId = "{0000000b-0000-0000-0000-000000000001}";
        compare(seen.map(function(s) { return [s.name].concat(s.args.map(String)); }), [
            ["bypassChanged", server, "true"], ["bypassChanged", server, "true"], ["bypassChanged", server, "false"],
            ["bypassAllChanged", bankId, "true"], ["bypassAllChanged", bankId, "false"],
            ["slopeChanged", server, "12"], ["typeChanged", server, "AP"]]);
        compare(el("peq_eq_slope_edit_6").selected, true, "the slope waits for the model");
        compare(el("peq_eq_type_edit_HP").selected, true, "the type too");
    }

    function test_orderSendsItsKey() {
        var b = bank("AP", "6", true);
        makePanel({ equalizerId: b.eq, supportsAllPass: true });
        mouseClick(el("peq_eq_order_edit_12"));
        compare(seen.length, 1);
        compare([seen[0].name, String(seen[0].args[0]), seen[0].args[1]], ["slopeChanged", serverIdOf(b.ids[1]), "12"]);
    }

    // Typed values leave on Return; the quality travels as text.
    function enter(key, text) {
        var cell = el(key);
        mouseClick(cell, cell.width / 2, cell.height / 2);
        keySequence(StandardKey.SelectAll);
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i]);
        keyClick(Qt.Key_Return);
    }

    function test_typedValues() {
        var b = bank("PEQ", "12", true);
        makePanel({ equalizerId: b.eq });
        var server = serverIdOf(b.ids[1]);
        enter("peq_eq_quality_edit", "0.5");
        enter("peq_eq_gain_edit", "6");
        enter("peq_eq_freq_edit", "250");
        compare(seen.map(function(s) { return s.name; }), ["qualityChanged", "gainChanged", "frequencyChanged"]);
        compare(typeof seen[0].args[1], "string");
        compare(seen[0].args[1], "0.5");
        compare(seen[1].args[1], 6);
        compare(seen[2].args[1], 250);
        for (var i = 0; i < seen.length; ++i)
            compare(String(seen[i].args[0]), server);
        compare(el("peq_eq_gain_edit").valueIn, -2, "the shown gain is the model's");
    }

    function test_flatten_data() {
        return [{ tag: "no", answer: "no", sent: [] },
                { tag: "yes", answer: "yes", sent: [["reset", "{0000000b-0000-0000-0000-000000000001}"]] }];
    }
    function test_flatten(data) {
        var b = bank("PEQ", "12", true);
        makePanel({ equalizerId: b.eq });
        mouseClick(el("peq_flatten"));
        tryVerify(function() { return H.openDialog(win) !== null; });
        verify(H.visibleTexts(H.openDialog(win)).indexOf("Do you want to flatten the PEQ?") >= 0);
        compare(H.item(testCase, H.openDialog(win), "cancel").visible, false);
        H.answer(testCase, win, data.answer);
        compare(seen.map(function(s) { return [s.name].concat(s.args.map(String)); }), data.sent);
    }
}
