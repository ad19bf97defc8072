import QtQuick 2.9
import QtTest 1.2
import QuibelClient.Control 1.0
import QuibelClient.BodeplotControl 1.0

// The fixtures live in a visible item beside the test case (a TestCase item itself is hidden).
Item {
    id: stage
    width: 640
    height: 400

    TestCase {
        id: testCase
        name: "Bodeplot"
        when: windowShown

        Component {
            id: plotWithCurve
            QbBodeplot {
                property alias curve: curve
                width: 640
                height: 400
                QbBodeplotCurve {
                    id: curve
                    xMinimum: 20
                    xMaximum: 20000
                    yMinimum: -18
                    yMaximum: 18
                    calculationItems: [
                        QbBodeplotEqFilter { type: QbBodeplotEqTypeEnum.EQ_PEQ; freq: 1000; gain: 0; quality: 1; label: "1" }
                    ]
                }
            }
        }
        Component {
            id: bareCurves
            QbBodeplot {
                property alias curve: curve
                property alias limiter: limiter
                width: 640
                height: 400
                xMinimum: 100
                yMaximum: 40
                QbBodeplotCurve { id: curve }
                QbLimiterCurve { id: limiter }
            }
        }
        Component {
            id: limiterPlot
            QbBodeplot {
                property alias limiter: limiter
                width: 640
                height: 400
                showAxis: false
                QbLimiterCurve {
                    id: limiter
                    xMinimum: 0.01
                    xMaximum: 100
                    yMinimum: 0.01
                    yMaximum: 100
                    thresholdMinimum: 0.1
                    thresholdMaximum: 10
                    threshold: 1
                    label: "T"
                }
            }
        }
        Component {
            id: filterList
            QtObject {
                property list<QtObject> bands: [
                    QbBodeplotEqFilter { type: QbBodeplotEqTypeEnum.EQ_PEQ; freq: 100; gain: 3; quality: 1 },
                    QbBodeplotEqFilter { type: QbBodeplotEqTypeEnum.EQ_PEQ; freq: 2000; gain: -3; quality: 1 }
                ]
            }
        }
        SignalSpy {
            id: thresholds
            signalName: "userChangedThreshold"
        }
        Component {
            id: marker
            QbBodeplotFilterPoint {}
        }
        SignalSpy {
            id: changes
            signalName: "userChangedFilterPoint"
        }

        function markersOf(curve) {
            var found = [];
            for (var i = 0; i < curve.children.length; ++i)
                if (curve.children[i].errorStyle !== undefined)
                    found.push(curve.children[i]);
            return found;
        }

        function plotReady() {
            var plot = createTemporaryObject(plotWithCurve, stage);
            tryVerify(function() { return markersOf(plot.curve).length === 1; });
            waitForRendering(plot);
            changes.target = plot.curve;
            changes.clear();
            return plot;
        }

        function test_enumerations() {
            compare(QbBodeplotEqTypeEnum.EQ_SYMMETRICAL_Q, QbBodeplotEqTypeEnum.EQ_PEQ);
            compare(QbBodeplotZoomEnum.ZOOM_IN, 1);
            compare(QbBodeplotFIRTypeEnum.FIR_DEF_DC, 123);
            compare(QbBodeplotXOverTypeEnum.XOVER_LINKWITZ_TWENTYFOUR_DB, 17);
            var created = null;
            var refused = false;
            try {
                created = Qt.createQmlObject("import QuibelClient.BodeplotControl 1.0; QbBodeplotZoomEnum {}", stage);
            } catch (e) {
                refused = true;
            }
            verify(refused);
            compare(created, null);
        }

        function test_markerDragsStopAtTheEdges_data() {
            return [
                { tag: "right", dx: 5000, dy: 0, x: 1.0 },
                { tag: "left", dx: -5000, dy: 0, x: 0.0 },
            ];
        }
        function test_markerDragsStopAtTheEdges(data) {
            var plot = plotReady();
            var m = markersOf(plot.curve)[0];
            mousePress(m, 8, 8, Qt.LeftButton);
            mouseMove(m, 8 + data.dx / 2, 8, -1, Qt.LeftButton);
            mouseMove(m, 8 + data.dx, 8 + data.dy, -1, Qt.LeftButton);
            mouseRelease(m, 8 + data.dx, 8 + data.dy, Qt.LeftButton);
            var model = plot.curve.filterPointModels[0];
            compare(model.point.x, data.x);
            verify(changes.count >= 1);
            compare(plot.curve.pressed, false);
        }

        function test_markerDragPastTheTopStopsAtTwelveDecibels() {
            var plot = plotReady();
            var m = markersOf(plot.curve)[0];
            mousePress(m, 8, 8, Qt.LeftButton);
            mouseMove(m, 8, -2000, -1, Qt.LeftButton);
            mouseRelease(m, 8, -2000, Qt.LeftButton);
            fuzzyCompare(changes.signalArguments[changes.count - 1][2], 12.0, 1e-4);
        }

        function test_rightDragChangesQualityFromThePress_data() {
            return [
                { tag: "down", dy: 30, quality: 1 + 30 / 200 * 39 },
                { tag: "up", dy: -30, quality: 1 - 30 / 200 * 0.6 },
            ];
        }
        function test_rightDragChangesQualityFromThePress(data) {
            var plot = plotReady();
            var m = markersOf(plot.curve)[0];
            mousePress(m, 8, 8, Qt.RightButton);
            mouseMove(m, 8, 8 + 2 * data.dy, -1, Qt.RightButton);
            mouseMove(m, 8, 8 + data.dy, -1, Qt.RightButton);
            mouseRelease(m, 8, 8 + data.dy, Qt.RightButton);
            var last = changes.signalArguments[changes.count - 1];
            fuzzyCompare(last[3], data.quality, 1e-5);
            compare(plot.curve.filterPointModels[0].quality.toFixed(4), data.quality.toFixed(4));
        }

        function test_middleClickTogglesTheWheelAxis() {
            var plot = createTemporaryObject(bareCurves, stage);
            waitForRendering(plot);
            // No middle click: the wheel zooms the gain.
            mouseWheel(plot, 320, 100, 0, -120);
            compare(plot.yMaximum, 37.5);
            mouseClick(plot, 320, 100, Qt.MiddleButton);
            mouseWheel(plot, 320, 100, 0, -120); // records the width only
            mouseWheel(plot, 320, 100, 0, -120);
            compare(plot.yMaximum, 37.5);
            verify(plot.xMinimum > 100);
            mouseClick(plot, 320, 100, Qt.MiddleButton);
            mouseWheel(plot, 320, 100, 0, -120);
            compare(plot.yMaximum, 35);
        }

        function test_horizontalWheelZoomsOutAndAllowZoomBlocks() {
            var plot = createTemporaryObject(bareCurves, stage);
            waitForRendering(plot);
            mouseWheel(plot, 320, 100, 120, 0);
            compare(plot.yMaximum, 40);
            mouseWheel(plot, 320, 100, 0, -120);
            compare(plot.yMaximum, 37.5);
            mouseWheel(plot, 320, 100, 120, 0);
            compare(plot.yMaximum, 40);
            plot.allowZoom = false;
            mouseWheel(plot, 320, 100, 0, -120);
            compare(plot.yMaximum, 40);
        }

        function test_hidePointsRemovesMarkers() {
            var plot = plotReady();
            plot.curve.hidePoints = true;
            compare(markersOf(plot.curve).length, 0);
            plot.curve.hidePoints = false;
            compare(markersOf(plot.curve).length, 1);
        }

        function test_selectedWinsOverError() {
            var m = createTemporaryObject(marker, stage, { selected: true, errorFlag: true });
            compare(m.color, "#042e5a");
            m.selected = false;
            compare(m.color, theme.red02);
            m.errorFlag = false;
            compare(m.color, theme.gray05);
            compare(m.width, 16);
        }

        // Unset, or its list gone, the reference reads as an empty list.
        function test_calculationItemsReferenceReads() {
            var plot = createTemporaryObject(bareCurves, stage);
            compare(plot.curve.calculationItemsReference.length, 0);
            var holder = createTemporaryObject(filterList, stage);
            plot.curve.calculationItemsReference = holder.bands;
            var bands = plot.curve.calculationItemsReference;
            compare(bands.length, 2);
            compare(bands[1].freq, 2000);
            tryVerify(function() { return markersOf(plot.curve).length === 2; });
            holder.destroy();
            tryVerify(function() { return plot.curve.calculationItemsReference.length === 0; });
        }

        function test_unboundRangesFallBack() {
            var plot = createTemporaryObject(bareCurves, stage);
            waitForRendering(plot);
            compare(plot.curve.xMinimum, 20);
            compare(plot.curve.xMaximum, 20000);
            compare(plot.curve.yMinimum, -18);
            compare(plot.curve.yMaximum, 18);
            compare(plot.limiter.xMinimum, -19);
            compare(plot.limiter.yMaximum, 21);
        }

        function test_gridAreaLeavesRoomForTheAxes_data() {
            return [
                { tag: "axes", showAxis: true, x: 28, y: 8, width: 640 - 36, height: 400 - 36 },
                { tag: "no axes", showAxis: false, x: 8, y: 8, width: 640 - 16, height: 400 - 16 },
            ];
        }
        function test_gridAreaLeavesRoomForTheAxes(data) {
            var plot = createTemporaryObject(bareCurves, stage, { showAxis: data.showAxis });
            var corner = plot.curve.mapToItem(plot, 0, 0);
            compare(corner.x, data.x);
            compare(corner.y, data.y);
            compare(plot.curve.width, data.width);
            compare(plot.curve.height, data.height);
        }

        function limiterReady() {
            var plot = createTemporaryObject(limiterPlot, stage);
            waitForRendering(plot);
            tryCompare(plot.limiter.filterPointPosition, "x", 0.5);
            thresholds.target = plot.limiter;
            thresholds.clear();
            return plot;
        }

        function test_limiterMarkerDragsAlongTheDiagonalOnly() {
            var plot = limiterReady();
            var m = markersOf(plot.limiter)[0];
            compare(m.label, "T");
            // The right button does nothing.
            mousePress(m, 8, 8, Qt.RightButton);
            mouseMove(m, -3000, 8, -1, Qt.RightButton);
            mouseRelease(m, -3000, 8, Qt.RightButton);
            compare(thresholds.count, 0);
            // Past the left edge: the lowest threshold.
            mousePress(m, 8, 8, Qt.LeftButton);
            mouseMove(m, -1000, 8, -1, Qt.LeftButton);
            mouseMove(m, -3000, 8, -1, Qt.LeftButton);
            mouseRelease(m, -3000, 8, Qt.LeftButton);
            verify(thresholds.count >= 1);
            fuzzyCompare(thresholds.signalArguments[thresholds.count - 1][0], 0.1, 1e-6);
            fuzzyCompare(plot.limiter.filterPointPosition.x, 0.25, 1e-9);
            fuzzyCompare(plot.limiter.filterPointPosition.y, 0.75, 1e-9);
        }

        function test_limiterMarkerHidesAndDisables() {
            var plot = limiterReady();
            var m = markersOf(plot.limiter)[0];
            verify(m.visible);
            plot.limiter.hidePoints = true;
            verify(!m.visible);
            plot.limiter.hidePoints = false;
            plot.limiter.visible = false;
            verify(!m.visible);
            plot.limiter.visible = true;
            plot.limiter.enabled = false;
            verify(m.visible);
            mousePress(m, 8, 8, Qt.LeftButton);
            mouseMove(m, -3000, 8, -1, Qt.LeftButton);
            mouseRelease(m, -3000, 8, Qt.LeftButton);
            compare(thresholds.count, 0);
        }
    }
}
