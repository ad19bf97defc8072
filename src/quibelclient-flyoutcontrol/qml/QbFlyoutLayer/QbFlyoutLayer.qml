import QtQuick 2.9
import QtQuick.Window 2.0
import QuibelClient.Control 1.0
import QuibelClient.FlyoutControl 1.0
import QuibelClient.ModelQmlBridge 1.0

// The layer an application lays over its content: the flyout toolbar, the flyout
// window, pinned and popped-out windows, all read from the "FlyoutState" entity.
// It changes no state; every request goes to the context object flyoutActions.
Item {
    id: root

    property bool hideFlyout: false
    property alias flyoutStateAlias: flyoutState.entityAlias


    // Keeps an element of the given size inside the layer; the left and top edges win.
    function ensurePositionBoundaryX(x, width) {
        if (x > root.width - width)
            x = root.width - width;
        if (x < 0)
            x = 0;
        return x;
    }
    function ensurePositionBoundaryY(y, height) {
        if (y > root.height - height)
            y = root.height - height;
        if (y < 0)
            y = 0;
        return y;
    }
    // The element's right edge goes dp(8) left of the anchor, its top on the anchor.
    function placeX(anchorX, width) {
        return ensurePositionBoundaryX(anchorX - width - theme.dp(8), width);
    }
    function placeY(anchorY, height) {
        return ensurePositionBoundaryY(anchorY, height);
    }
    // The inverse: the anchor that reproduces an element's position.
    function anchorOf(item) {
        return Qt.point(item.x + item.width + theme.dp(8), item.y);
    }

    visible: current.state ? current.state.enabled === true : false

    QbEntityProxy {
        id: flyoutState
        entityAlias: "FlyoutState"
    }

    // The state's members, or nothing while the entity or the member is missing.
    QtObject {
        id: current
        readonly property var state: flyoutState.data
        readonly property var toolbar: state ? state.toolbar : null
        readonly property var window: state ? state.window : null
    }

    Repeater {
        model: current.state ? current.state.dialogWindows : 0
        delegate: Item {
            id: wrapper
            property var windowState: modelData

            Window {
                id: dw
                flags: Qt.Tool | Qt.WindowStaysOnTopHint | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
                visible: true
                width: 100
                height: 300

                Rectangle {
                    anchors.fill: parent

                    QbFlyoutWindow {
                        id: dialogWindow
                        anchors.fill: parent
                        pinned: true
                        windowState: wrapper.windowState
                    }
                }
            }
        }
    }

    Repeater {
        model: current.state ? current.state.pinnedWindows : 0
        delegate: QbFlyoutWindow {
            id: pinnedFlyoutWindow
            objectName: "pinnedFlyoutWindow"

            function placeFromState() {
                x = Qt.binding(function() {
                    return modelData ? root.placeX(modelData.x, pinnedFlyoutWindow.width) : 0;
                });
                y = Qt.binding(function() {
                    return modelData ? root.placeY(modelData.y, pinnedFlyoutWindow.height) : 0;
                });
            }

            pinned: true
            windowState: modelData
            opacity: root.hideFlyout ? 0.5 : 1.0
            visible: modelData ? modelData.visible : false
            x: modelData ? root.placeX(modelData.x, width) : 0
            y: modelData ? root.placeY(modelData.y, height) : 0
            mouseAreaDrag.minimumX: 0
            mouseAreaDrag.minimumY: 0
            mouseAreaDrag.maximumX: root.width - width
            mouseAreaDrag.maximumY: root.height - height

            onClose: flyoutActions.closeWindow(modelData.windowId)
            onMoved: {
                flyoutActions.moveWindow(modelData.windowId, root.anchorOf(pinnedFlyoutWindow));
                flyoutActions.selectWindow(modelData.windowId);
                // The drag replaced the position bindings: the state places the window again.
                placeFromState();
            }
            onPopout: flyoutActions.popoutWindow(modelData.windowId)

            // Over the panel, under nothing: the press goes on to the panel and its icon.
            MouseArea {
                id: maFocus
                anchors.fill: parent
                hoverEnabled: true
                onPressed: mouse.accepted = false
            }

            states: State {
                when: maFocus.containsMouse
                PropertyChanges { target: pinnedFlyoutWindow; z: 10000 }
            }
        }
    }

    QbFlyoutWindow {
        id: flyoutWindow
        objectName: "flyoutWindow"
        pinned: false
        windowState: current.window
        opacity: root.hideFlyout ? 0.5 : 1.0
        x: current.window ? root.placeX(current.window.x, width) : 0
        y: current.window ? root.placeY(current.window.y, height) : 0

        onPin: flyoutActions.pinWindow()
        onMoved: flyoutActions.moveWindow(current.window.windowId, root.anchorOf(flyoutWindow))
    }

    QbFlyoutToolbar {
        id: toolbar
        objectName: "flyoutToolbar"
        toolbarState: current.toolbar
        opacity: root.hideFlyout ? 0 : 1
        x: current.toolbar ? root.placeX(current.toolbar.x, width) : 0
        y: current.toolbar ? root.placeY(current.toolbar.y, height) : 0

        onClicked: {
            console.log(current.toolbar.tags);
            flyoutActions.toolbarItemClicked(key, current.toolbar.tags);
        }
    }
}
