import QtQuick 2.9
import QtTest 1.2

// The product theme as every document sees it: scale, zoom factors, rebuild flag, hover.
TestCase {
    name: "Theme"

    property int rebuilds: 0

    Connections {
        target: theme
        function onDpLoadFlagChanged() { if (!theme.dpLoadFlag) rebuilds++; }
    }

    function init() {
        theme.setDpZoomFactor(0);
        theme.setDpAutoZoomFactor(1);
        rebuilds = 0;
        fixture.setMaximumTouchPoints(0);
    }

    function test_dpAtAutomaticFactors_data() {
        return [
            { tag: "1", factor: 1, dp256: 256, tile: 40, rack: 288 },
            { tag: "0.75", factor: 0.75, dp256: 192, tile: 30, rack: 216 },
            { tag: "1.25", factor: 1.25, dp256: 320, tile: 50, rack: 360 }
        ];
    }
    function test_dpAtAutomaticFactors(data) {
        theme.setDpAutoZoomFactor(data.factor);
        compare(theme.dp(256), data.dp256);
        compare(theme.dp(0), 0);
        compare(theme.amplifierTile.size.width, data.dp256);
        compare(theme.amplifierTile.size.height, data.tile);
        compare(theme.rackView.width, data.rack);
        compare(theme.spacingM, theme.spacing);
        compare(theme.marginM, theme.margin);
        compare(rebuilds, data.factor === 1 ? 0 : 1);
    }

    function test_userFactorWinsButAutomaticChangeStillRebuilds() {
        theme.setDpZoomFactor(1.25);
        compare(rebuilds, 1);
        compare(theme.dp(256), 320);
        theme.setDpAutoZoomFactor(0.75);
        compare(theme.dp(256), 320);
        compare(rebuilds, 2);
    }

    function test_sameFactorRebuildsNothing() {
        theme.setDpZoomFactor("0.0");
        theme.setDpZoomFactor(0);
        theme.setDpAutoZoomFactor(1.0);
        compare(rebuilds, 0);
        compare(theme.dpZoomFactor, 0);
        theme.setDpZoomFactor(1.0);
        theme.setDpZoomFactor(1);
        compare(rebuilds, 1);
        theme.setDpZoomFactor("0.0");
        compare(theme.dpZoomFactor, 0);
        compare(rebuilds, 2);
        compare(theme.dpLoadFlag, true);
    }

    function test_hoverOnlyWithoutTouch() {
        compare(theme.hoverEnabled, true);
        fixture.setMaximumTouchPoints(5);
        compare(theme.hoverEnabled, false);
        fixture.setMaximumTouchPoints(0);
        compare(theme.hoverEnabled, true);
    }

    function test_colourGroupsFollowThePalette() {
        compare(theme.amplifierTile.selectedSlot.backgroundColor, theme.accentColor2);
        compare(theme.amplifierTile.emptySlot.borderColor, theme.gray04);
        compare(theme.rackView.backgroundColor, theme.gray09);
        compare(theme.hoverColor, theme.blue02);
    }
}
