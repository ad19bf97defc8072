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
