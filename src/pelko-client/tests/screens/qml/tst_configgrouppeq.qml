import QtQuick 2.9
import QtTest 1.2
import Pelko.Enums 1.0
import "ScreenHelpers.js" as H

// The configuration group's speaker-setting screen as the main window loads it, over a real
// screen state and its blocks: what each mode shows, the tile frames by pixel, the cell
// heights, and the user actions of tiles, views and cells.
TestCase {
    id: testCase
    name: "ConfigGroupPeqScreen"
    when: windowShown

    property var win: null
    property var screen: null
    property var ids: ({})

    readonly property string groupId: "{00000001-0000-0000-0000-00000000c0de}"
    readonly property string xoverServerId: "{00000002-0000-0000-0000-00000000c0de}"
    readonly property string limiterServerId: "{00000003-0000-0000-0000-00000000c0de}"
    readonly property string delayServerId: "{00000004-0000-0000-0000-00000000c0de}"
    readonly property string bankServerId: "{00000005-0000-0000-0000-00000000c0de}"

    function init() {
        fixture.resetState(true);
        fixture.clearActions();
    }

    function cleanup() {
        if (win)
            win.destroy();
        win = null;
        screen = null;
        wait(0);
        entities.removeAll();
    }

    function open(mode, editable) {
        var state = entities.screenState("ConfigGroupPeqScreenState", {
            configGroupServerId: groupId, label: "Front fills", modeHint: mode,
            isSpeakerSettingEditable: editable, xOverFilterTypes: ["LR12", "LR24", "BW12"] });
        var peq = entities.child(state, "speakerSettingPeq");
        entities.set(peq, "eqBankServerId", bankServerId);
        entities.set(peq, "show", true);
        var filters = entities.addFilters(peq, [{ typeKey: "PEQ", slopeKey: "12", freq: 1000, gain: 6, quality: 1, visible: true, label: "1" }]);
        var xover = entities.child(state, "speakerSettingXOver");
        var x = { xOverFilterServerId: xoverServerId, hpFrequency: 80, hpType: 12, hpTypeText: "LR24", lpFrequency: 2000, lpType: 12,
                  lpTypeText: "BW12", trim: -3, polarityInverted: false };
        for (var k in x)
            entities.set(xover, k, x[k]);
        var limiter = entities.child(state, "speakerSettingPeakLimiter");
        entities.set(limiter, "peakLimiterServerId", limiterServerId);
        entities.set(limiter, "threshold", 100);
        var delay = entities.child(state, "speakerSettingXOverDelay");
        var d = { delayServerId: delayServerId, delay: 3, delayMaxValue: 200, delayUnit: "ms", delayUnits: ["ms", "m", "ft"], delayBypass: true };
        for (k in d)
            entities.set(delay, k, d[k]);
        ids = { state: state, peq: peq, filters: filters, xover: xover, limiter: limiter, delay: delay };

        win = H.createMainWindow(testCase);
        fixture.setState("serverApplicationState", ServerApplicationStatusEnum.LOADED);
        fixture.setState("activeScreen", ScreenEnum.CONFIGGROUPPEQ);
        tryVerify(function() { return fixture.find(win, "configGroupPeqScreen") !== null; });
        screen = fixture.find(win, "configGroupPeqScreen");
        compare(screen.test_screen, "configgrouppeq");
        waitForRendering(win.contentItem);
        fixture.clearActions();
    }

    function named(name) {
        return find(screen, function(c) { return c.objectName === name; });
    }

    function find(item, predicate) {
        if (predicate(item))
            return item;
        for (var i = 0; i < item.children.length; ++i) {
            var found = find(item.children[i], predicate);
            if (found)
                return found;
        }
        return null;
    }

    function el(key) { return H.item(testCase, screen, key); }

    function actions() {
        return fixture.actions().map(function(a) { return [a.name].concat(a.args.map(String)); });
    }

    // The colour of a tile's frame, read from the window.
    function frameColour(image, tile) {
        var p = tile.mapToItem(win.contentItem, 1, tile.height / 2);
        return image.pixel(Math.round(p.x), Math.round(p.y));
    }

    function test_modes_data() {
        return [
            { tag: "PEQ", mode: "PEQ", editable: true, plot: true, peq: true, xover: false, limiter: false, preview: false, pane: "filterPointControls", height: 116, framed: "peqTile" },
            { tag: "XOVER", mode: "XOVER", editable: true, plot: true, peq: false, xover: true, limiter: false, preview: false, pane: "xOverFilterDetails", height: 116, framed: "xoverTile" },
            { tag: "PEAKLIMITER", mode: "PEAKLIMITER", editable: true, plot: false, peq: false, xover: false, limiter: true, preview: false, pane: "peakLimiterDetails", height: 60, framed: "peakLimiterTile" },
            { tag: "PEQ read-only", mode: "PEQ", editable: false, plot: true, peq: true, xover: false, limiter: false, preview: true, pane: "", height: 0, framed: "peqTile" },
            { tag: "PEAKLIMITER read-only", mode: "PEAKLIMITER", editable: false, plot: false, peq: false, xover: false, limiter: true, preview: true, pane: "", height: 0, framed: "peakLimiterTile" },
            { tag: "other mode", mode: "GEQ", editable: true, plot: false, peq: false, xover: false, limiter: false, preview: false, pane: "", height: 0, framed: "" }
        ];
    }
    function test_modes(data) {
        open(data.mode, data.editable);
        var plot = named("bodeplot"), limiter = named("limiter"), controls = named("controls");
        compare(plot.visible, data.plot);
        compare([plot.showPEQ, plot.showXOver], [data.peq, data.xover]);
        compare(limiter.visible, data.limiter);
        compare(plot.preview, data.preview);
        compare(limiter.preview, data.preview);
        compare(plot.showAxis, true, "the large views keep their axes");
        compare(limiter.showAxis, true);
        compare(controls.height, theme.dp(data.height));
        var panes = ["filterPointControls", "xOverFilterDetails", "peakLimiterDetails"];
        for (var i = 0; i < panes.length; ++i)
            compare(named(panes[i]).visible, panes[i] === data.pane, panes[i]);
        // The large views end above the cells, or at the bottom of the area without them.
        var area = plot.parent;
        compare(plot.y + plot.height, controls.y - theme.margin);
        compare(controls.y + controls.height, area.height - theme.margin);
        compare(limiter.width, Math.min(limiter.parent.width, limiter.parent.height));
        compare(limiter.height, limiter.width);

        var image = grabImage(win.contentItem);
        var tiles = ["peqTile", "xoverTile", "peakLimiterTile"];
        for (i = 0; i < tiles.length; ++i) {
            var tile = named(tiles[i]);
            compare([tile.width, tile.height], [theme.dp(128), theme.dp(128)]);
            verify(Qt.colorEqual(frameColour(image, tile), tiles[i] === data.framed ? theme.accentColor2 : theme.gray09),
                   tiles[i] + " frame " + frameColour(image, tile));
        }
    }

    function test_tilesSwitchTheMode() {
        open("XOVER", true);
        var tiles = ["peqTile", "xoverTile", "peakLimiterTile", "xoverTile"];
        for (var i = 0; i < tiles.length; ++i)
            mouseClick(named(tiles[i]));
        compare(actions(), [
            ["userActions.SwitchToConfigGroupPeqScreen", groupId, "PEQ"],
            ["userActions.SwitchToConfigGroupPeqScreen", groupId, "XOVER"],
            ["userActions.SwitchToConfigGroupPeqScreen", groupId, "PEAKLIMITER"],
            ["userActions.SwitchToConfigGroupPeqScreen", groupId, "XOVER"]]);
    }

    function choose(combo, index) {
        var inner = combo.children[combo.children.length - 1];
        mouseClick(combo);
        tryVerify(function() { return inner.popup.opened; });
        while (inner.highlightedIndex !== index)
            keyClick(inner.highlightedIndex < index ? Qt.Key_Down : Qt.Key_Up);
        keyClick(Qt.Key_Return);
        tryVerify(function() { return !inner.popup.visible; });
    }

    function test_crossoverCells() {
        open("XOVER", true);
        compare(el("xover_hpType_edit").currentText, "LR24");
        compare(el("xover_lpType_edit").currentText, "BW12");
        compare(el("xover_hpFreq_edit").valueIn, 80);
        compare(el("xover_trim_edit").valueIn, -3);
        compare(el("xover_delay_edit").toIn, 200);
        compare(el("xover_delay_edit").decimals, 0);
        compare(el("xover_delay_edit").suffix, "ms");
        compare(el("xover_delayUnit_edit").currentText, "ms");
        compare(el("xover_polarity_edit").currentIndex, 0);

        choose(el("xover_polarity_edit"), 1);
        compare(el("xover_polarity_edit").currentText, "Inverted");
        choose(el("xover_polarity_edit"), 0);
        mouseClick(el("xover_delayBypass_edit"));
        choose(el("xover_lpType_edit"), 1);
        compare(actions(), [
            ["userActions.SetXOverFilterPolarity", xoverServerId, "true"],
            ["userActions.SetXOverFilterPolarity", xoverServerId, "false"],
            ["userActions.SetDelayBypass", delayServerId, "false"],
            ["userActions.SetXOverFilterType", xoverServerId, "LP", "LR24"]]);
        compare(el("xover_delayBypass_edit").selected, true, "the bypass follows the entity only");

        entities.set(ids.xover, "polarityInverted", true);
        compare(el("xover_polarity_edit").currentIndex, 1);
        entities.set(ids.xover, "polarityInverted", false);
        compare(el("xover_polarity_edit").currentIndex, 0);
        entities.set(ids.delay, "delayMaxValue", 50);
        entities.set(ids.delay, "delayUnit", "m");
        compare(el("xover_delay_edit").toIn, 50);
        compare(el("xover_delay_edit").suffix, "m");
    }

    function test_crossoverPointDrag() {
        open("XOVER", true);
        entities.refresh(ids.xover);
        var plot = named("bodeplot");
        var curve = find(plot, function(c) {
            return c.filterPointModels !== undefined && c.calculationItems !== undefined && c.calculationItems.length === 2;
        });
        tryVerify(function() { return curve.filterPointModels.length === 2; });
        var p = curve.filterPointModels[0].point;
        mousePress(curve, curve.width * p.x, curve.height * p.y);
        mouseMove(curve, curve.width * p.x + 10, curve.height * p.y);
        mouseMove(curve, curve.width * p.x + 20, curve.height * p.y);
        mouseRelease(curve, curve.width * p.x + 20, curve.height * p.y);
        var all = actions();
        verify(all.length >= 1);
        for (var i = 0; i < all.length; ++i) {
            compare(all[i].slice(0, 3), ["userActions.SetXOverFilterFrequency", xoverServerId, "LP"]);
            verify(Number(all[i][3]) > 2000);
        }
    }

    function test_filterDetailsReachTheActions() {
        open("PEQ", true);
        entities.set(ids.peq, "selectedEqualizerFilterId", ids.filters[0]);
        var details = named("filterPointControls");
        mouseClick(H.item(testCase, details, "peq_bypass_all"));
        mouseClick(H.item(testCase, details, "peq_eq_type_edit_AP"));
        mouseClick(H.item(testCase, details, "peq_eqselection_1"));
        var filterServerId = String(H.item(testCase, details, "peq_eq_freq_edit").visible ? serverIdOf(ids.filters[0]) : "");
        compare(actions(), [
            ["userActions.SetEqBypass", bankServerId, "true"],
            ["userActions.SetEqFilterType", filterServerId, "AP"],
            ["userActions.SelectEqFilterPoint", ids.filters[0]]]);
    }
    function serverIdOf(filterId) {
        var proxy = Qt.createQmlObject("import QuibelClient.ModelQmlBridge 1.0; QbEntityProxy {}", testCase);
        proxy.entityId = filterId;
        var id = String(proxy.data.eqFilterServerId);
        proxy.destroy();
        return id;
    }

    function test_peakLimiterCells() {
        open("PEAKLIMITER", true);
        compare(el("peaklimiter_threshold_edit").valueIn, 100);
        compare(el("peaklimiter_threshold_edit").suffix, "Vpk");
        compare(el("peaklimiter_bypass_edit").selected, false);
        mouseClick(el("peaklimiter_bypass_edit"));
        compare(actions(), [["userActions.SetPeakLimiterByPass", limiterServerId, "true"]]);
        fixture.clearActions();

        // Without its entity the limiter's cells hide and send nothing; the labels stay.
        var bypass = el("peaklimiter_bypass_edit");
        entities.remove(ids.limiter);
        var cells = ["peaklimiter_bypass_edit", "peaklimiter_threshold_edit", "peaklimiter_attack_edit", "peaklimiter_release_edit"];
        for (var i = 0; i < cells.length; ++i)
            compare(el(cells[i]).visible, false, cells[i]);
        var texts = H.visibleTexts(named("peakLimiterDetails"));
        compare(texts.filter(function(t) { return ["Bypass", "Threshold", "Attack", "Release"].indexOf(t) >= 0; }).length >= 4, true);
        bypass.clicked();
        compare(actions(), [], "no limiter, no call");
    }
}
