// Shared steps of the screen tests: the main window as the application makes it, the open
// question box, answers and the action log.

function createMainWindow(testCase) {
    var component = Qt.createComponent("qrc:/MainWindow.qml");
    if (component.status !== Component.Ready)
        testCase.fail(component.errorString());
    var win = component.createObject(null);
    testCase.verify(win !== null, "main window");
    testCase.waitForRendering(win.contentItem);
    win.requestActivate();
    testCase.tryCompare(win, "active", true);
    return win;
}

function item(testCase, root, path) {
    var found = fixture.find(root, path);
    testCase.verify(found !== null, "no item " + path);
    return found;
}

// The question box that is showing, or null.
function openDialog(win) {
    var all = fixture.findAll(win, "confirmDialog");
    for (var i = 0; i < all.length; ++i) {
        if (all[i].visible)
            return all[i];
    }
    return null;
}

function answer(testCase, win, button) {
    testCase.tryVerify(function() { return openDialog(win) !== null; }, 2000, "no open question");
    var dialog = openDialog(win);
    var b = item(testCase, dialog, button);
    testCase.mouseClick(b);
    testCase.tryVerify(function() { return openDialog(win) === null; }, 2000, "question still open");
}

function names() {
    return fixture.actionNames();
}

function lastArgs() {
    var all = fixture.actions();
    return all.length ? all[all.length - 1].args : [];
}

// The texts of every shown Text below item, depth first.
function visibleTexts(item) {
    var texts = [];
    if (item.visible === false)
        return texts;
    if (item.text !== undefined && typeof item.text === "string" && item.text !== "")
        texts.push(item.text);
    for (var i = 0; i < item.children.length; ++i)
        texts = texts.concat(visibleTexts(item.children[i]));
    return texts;
}

// The runs of rows (in item's coordinates, y0 to y1) holding light pixels (text) between x0 and
// x1 of item, as the window's content draws them: {top, bottom} from the top down.
function textRuns(testCase, content, item, x0, x1, y0, y1) {
    testCase.waitForRendering(content);
    var image = testCase.grabImage(content);
    var runs = [];
    var inRun = false;
    for (var y = y0; y < y1; ++y) {
        var lit = false;
        for (var x = x0; x < x1 && !lit; ++x) {
            var p = item.mapToItem(content, x, y);
            var c = image.pixel(p.x, p.y);
            lit = (c.r + c.g + c.b) / 3 > 0.6;
        }
        if (lit && !inRun)
            runs.push({ top: y, bottom: y });
        if (lit)
            runs[runs.length - 1].bottom = y;
        inRun = lit;
    }
    return runs;
}

// A name over a model in a tile: two lines of text with a gap between them, both inside it.
function expectNameOverModel(testCase, content, tile, name, model, height) {
    var left = name.mapToItem(tile, 0, 0).x;
    var runs = textRuns(testCase, content, tile, left, left + Math.min(name.width, 90), 1, height - 1);
    testCase.compare(runs.length, 2, JSON.stringify(runs));
    testCase.verify(runs[1].top - runs[0].bottom >= 2, "the lines touch: " + JSON.stringify(runs));
    var nameTop = name.mapToItem(tile, 0, 0).y;
    var modelTop = model.mapToItem(tile, 0, 0).y;
    testCase.verify(nameTop + name.contentHeight <= modelTop,
                    "name " + nameTop + "+" + name.contentHeight + " over model " + modelTop);
    testCase.verify(nameTop >= 0 && modelTop + model.contentHeight <= height);
}
