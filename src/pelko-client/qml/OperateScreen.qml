import QtQuick 2.6
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4
import QtQuick.Controls 2.3 as CT
import QtQuick.Dialogs 1.1
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.AudioControl 1.0
import QuibelClient.Control 1.0
import Pelko.Enums 1.0

// Running the system: the rack read-only, then one sideways scrolling row with the scene
// column (active scene, store, recall and clear) and one strip per control group.
Item {
    id: root

    readonly property string test_key: "operateScreen"
    readonly property string test_screen: "operate"

    readonly property var screenState: operateScreenState.data
    readonly property bool showContent: screenState ? screenState.showContent === true : false

    function sameId(a, b) {
        return String(a).toLowerCase() === String(b).toLowerCase();
    }

    QbEntityProxy {
        id: applicationState
        entityAlias: APP.ALIAS_APPLICATIONSTATE
    }

    QbEntityProxy {
        id: operateScreenState
        entityAlias: APP.ALIAS_OPERATESCREENSTATE
    }

    RackViewPane {
        id: rackViewPane
        readonly property string test_key: "rackView"
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom

        Repeater {
            model: applicationState.data ? applicationState.data.amplifierRackSlots : 0

            AmplifierItem {
                readonly property int test_slotIndex: modelData ? modelData.index : 0
                hideContent: !modelData || modelData.state == AmplifierRackSlotStateEnum.EMPTY
                showChannels: true
                spaceBeforeElement: modelData ? modelData.index % APP.RACK_SECTION_SIZE == 0 : false
                deviceName: modelData ? modelData.deviceName : ""
                amplifierTypeId: modelData ? String(modelData.typeId) : ""
                isBridged: modelData ? modelData.bridged : false
                channelAErrorIndication: modelData ? modelData.channelAErrorFlag : false
                channelBErrorIndication: modelData ? modelData.channelBErrorFlag : false
                isTemplate: modelData ? modelData.state == AmplifierRackSlotStateEnum.TEMPLATE : false
                isDiscovered: modelData ? modelData.discovered : false
                isOnline: modelData ? modelData.online : false
                isLost: modelData ? modelData.lost === true : false
                channelAAcronym: modelData ? modelData.channelAAcronym : ""
                channelBAcronym: modelData ? modelData.channelBAcronym : ""
            }
        }
    }

    Item {
        anchors.top: parent.top
        anchors.left: rackViewPane.right
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: theme.margin
        anchors.leftMargin: theme.marginXL

        QbText {
            anchors.centerIn: parent
            text: APP.TEXT_OPERATE_NOGROUP
            color: theme.gray02
            visible: !root.showContent
        }
    }

    ScrollView {
        id: sv
        objectName: "operateScreenControlGroupsScrollView"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.left: rackViewPane.right
        horizontalScrollBarPolicy: Qt.ScrollBarAlwaysOn
        verticalScrollBarPolicy: Qt.ScrollBarAlwaysOff
        style: ScrollViewStyle {
            transientScrollBars: false
            minimumHandleLength: theme.dp(30)
            scrollBarBackground: Rectangle {
                color: theme.gray07
                height: theme.dp(16)
            }
            incrementControl: Item {}
            decrementControl: Item {}
            corner: Item { visible: false }
            handle: Item {
                implicitWidth: theme.dp(16)
                implicitHeight: theme.dp(16)
                Rectangle {
                    anchors.fill: parent
                    color: styleData.hovered || styleData.pressed ? theme.accentColor2 : theme.gray05
                    border.width: theme.dp(1)
                    border.color: theme.gray09
                }
            }
        }

        // Just past the scene column: the first strip at the left edge.
        function scrollToFirstGroup() {
            sv.flickableItem.contentX = theme.dp(200);
        }

        Row {
            id: groupRow
            height: sv.flickableItem.height

            Rectangle {
                id: sceneContainer
                objectName: "sceneContainer"
                width: theme.dp(200)
                height: parent.height
                color: theme.gray06
                border.width: theme.dp(1)
                border.color: theme.gray04

                QbText {
                    y: theme.dp(8)
                    width: parent.width
                    height: theme.dp(32)
                    horizontalAlignment: Text.AlignHCenter
                    text: APP.TEXT_OPERATE_SCENE
                }
                QbText {
                    objectName: "activeScene"
                    y: theme.dp(32)
                    width: parent.width
                    height: theme.dp(32)
                    horizontalAlignment: Text.AlignHCenter
                    clip: true
                    elide: Text.ElideRight
                    text: root.screenState && root.screenState.activeSystemPreset
                          ? root.screenState.activeSystemPreset.label : ""
                }
                QbButton {
                    id: storeSceneButton
                    objectName: "storeSceneButton"
                    x: theme.margin
                    y: theme.dp(56)
                    width: parent.width - 2 * theme.margin
                    label: "Store current"
                    onClicked: sceneDialog.show()
                }

                ConfirmDialog {
                    id: recallSystemPresetConfirm
                    property var systemPresetServerId: ""
                    property var systemPresetSlot: ""
                    supportCancel: false
                    text: APP.TEXT_OPERATE_RECALL_CONFIRM.arg(systemPresetSlot)
                    onYes: userActions.recallSystemPreset(systemPresetServerId)
                }
                ConfirmDialog {
                    id: clearSystemPresetConfirm
                    property var systemPresetServerId: ""
                    property var systemPresetSlot: ""
                    supportCancel: false
                    text: APP.TEXT_OPERATE_CLEAR_CONFIRM.arg(systemPresetSlot)
                    onYes: userActions.clearSystemPreset(systemPresetServerId)
                }

                Item {
                    id: recallText
                    x: theme.margin
                    y: theme.dp(112)
                    width: parent.width
                    height: theme.dp(24)
                    QbText {
                        text: APP.TEXT_OPERATE_RECALL
                    }
                }

                ScrollView {
                    anchors.top: recallText.bottom
                    anchors.topMargin: theme.margin
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 0
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.rightMargin: 0
                    verticalScrollBarPolicy: Qt.ScrollBarAlwaysOn
                    horizontalScrollBarPolicy: Qt.ScrollBarAlwaysOff
                    style: ScrollViewStyle {
                        transientScrollBars: false
                        minimumHandleLength: theme.dp(30)
                        scrollBarBackground: Rectangle {
                            color: theme.gray07
                            width: theme.dp(16)
                        }
                        incrementControl: Item {}
                        decrementControl: Item {}
                        corner: Item { visible: false }
                        handle: Item {
                            implicitWidth: theme.dp(16)
                            implicitHeight: theme.dp(16)
                            Rectangle {
                                anchors.fill: parent
                                color: styleData.hovered || styleData.pressed ? theme.accentColor2 : theme.gray05
                                border.width: theme.dp(1)
                                border.color: theme.gray09
                            }
                        }
                    }

                    ListView {
                        id: sceneList
                        objectName: "sceneList"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.leftMargin: theme.margin
                        anchors.rightMargin: theme.margin
                        model: root.screenState ? root.screenState.operateScreenSystemPresets : 0

                        delegate: Item {
                            readonly property bool canRecall: modelData ? modelData.canRecall === true : false
                            visible: canRecall
                            width: sceneContainer.width - theme.dp(32)
                            height: canRecall ? theme.dp(32) : 0

                            QbButton {
                                objectName: "sceneButton"
                                readonly property bool isGPI1: root.screenState && modelData
                                    ? root.sameId(root.screenState.gpi1PresetServerId, modelData.systemPresetServerId) : false
                                readonly property bool isGPI2: root.screenState && modelData
                                    ? root.sameId(root.screenState.gpi2PresetServerId, modelData.systemPresetServerId) : false
                                readonly property string gpiInfo: isGPI1 ? "GPI1 " : (isGPI2 ? "GPI2 " : "")
                                x: 0
                                width: parent.width - theme.dp(32)
                                height: parent.height
                                horizontalAlignment: Text.AlignLeft
                                label: modelData ? "  " + modelData.label + " " + gpiInfo + modelData.description : ""
                                onClicked: {
                                    recallSystemPresetConfirm.systemPresetServerId = modelData.systemPresetServerId;
                                    recallSystemPresetConfirm.systemPresetSlot = modelData.label;
                                    recallSystemPresetConfirm.open();
                                }
                            }
                            QbButton {
                                objectName: "sceneClearButton"
                                width: theme.dp(32)
                                height: parent.height
                                anchors.right: parent.right
                                QbIcon {
                                    key: "delete"
                                    anchors.centerIn: parent
                                }
                                onClicked: {
                                    clearSystemPresetConfirm.systemPresetServerId = modelData.systemPresetServerId;
                                    clearSystemPresetConfirm.systemPresetSlot = modelData.label;
                                    clearSystemPresetConfirm.open();
                                }
                            }
                        }
                    }
                }
            }

            Repeater {
                model: root.showContent ? root.screenState.operateScreenGroups : 0

                AudioView {
                    readonly property string test_key: "controlGroup_" + index
                    vuStateId: modelData && modelData.vU ? String(modelData.vU.id) : ""
                    relativeFaderStateId: modelData && modelData.relativeFader ? String(modelData.relativeFader.id) : ""
                    visible: modelData ? modelData.show === true : false
                    highlightColor: modelData && modelData.colorKey !== "" ? modelData.colorKey : theme.gray09
                    height: parent.height
                    label: modelData ? modelData.label : ""
                    showGeqLink: modelData ? modelData.geqActive : false
                    showPeqLink: modelData ? modelData.peqActive : false
                    showDelayLink: modelData ? modelData.delayActive : false
                    // How many of its channels lie on amplifiers that are lost: the strip says so.
                    readonly property int lostChannels: {
                        var ids = modelData ? modelData.channelIds : [];
                        var slots = applicationState.data ? applicationState.data.amplifierRackSlots : [];
                        var count = 0;
                        for (var i = 0; i < slots.length; ++i) {
                            var slot = slots[i];
                            if (!slot || !slot.lost)
                                continue;
                            for (var k = 0; k < ids.length; ++k)
                                if (root.sameId(ids[k], slot.channelAId) || root.sameId(ids[k], slot.channelBId))
                                    ++count;
                        }
                        return count;
                    }
                    lost: lostChannels > 0
                    allLost: modelData ? lostChannels > 0 && lostChannels >= modelData.channelIds.length : false
                    onGroupGainChanged: userActions.setControlGroupGain(modelData.relativeFader.relativeFaderServerId, gainValue)
                    onGroupMuteChanged: userActions.setControlGroupMute(modelData.relativeFader.relativeFaderServerId, muteValue)
                    onGeqLinkClicked: userActions.switchToOperatePeqScreen(modelData.controlGroupServerId, APP.KEY_OPERATEPEQ_MODE_GEQ)
                    onPeqLinkClicked: userActions.switchToOperatePeqScreen(modelData.controlGroupServerId, APP.KEY_OPERATEPEQ_MODE_PEQ)
                    onDelayLinkClicked: userActions.switchToOperatePeqScreen(modelData.controlGroupServerId, APP.KEY_OPERATEPEQ_MODE_DELAY)
                    onGroupSolveIssues: userActions.resolveGroupErrors(modelData.controlGroupServerId)
                }
            }
        }
    }

    CT.Popup {
        id: sceneDialogContainer
        objectName: "sceneDialogContainer"
        modal: true
        CT.Overlay.modal: null
        closePolicy: CT.Popup.NoAutoClose
        parent: CT.ApplicationWindow.overlay
        padding: 0
        width: theme.dp(400)
        height: theme.dp(396)
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        onOpened: newSceneName.forceActiveFocus()

        QbDialog {
            id: sceneDialog
            objectName: "sceneDialog"
            property var newSlotSystemPresetServerId
            property string newSlotName: ""
            property int newSlotGPI: 0
            property bool showGPI: applicationState.data ? applicationState.data.gpiSupported === true : false

            // A slot id that names a preset: neither missing, nor empty, nor the all-zero uuid.
            readonly property bool slotChosen: newSlotSystemPresetServerId !== undefined
                                               && newSlotSystemPresetServerId !== null
                                               && String(newSlotSystemPresetServerId) !== ""
                                               && String(newSlotSystemPresetServerId).toLowerCase()
                                                  !== APP.EMPTY_GUID.toLowerCase()

            // Offers to store over the active scene, under its name and GPI assignment.
            function show() {
                var active = operateScreenState.data ? operateScreenState.data.activeSystemPreset : null;
                newSlotSystemPresetServerId = active ? active.systemPresetServerId : "";
                newSlotName = active ? active.description : "";
                // Without GPI support nothing may be assigned to an input.
                newSlotGPI = 0;
                if (showGPI && active && !root.sameId(active.systemPresetServerId, APP.EMPTY_GUID)) {
                    if (root.sameId(operateScreenState.data.gpi1PresetServerId, active.systemPresetServerId))
                        newSlotGPI = 1;
                    else if (root.sameId(operateScreenState.data.gpi2PresetServerId, active.systemPresetServerId))
                        newSlotGPI = 2;
                }
                sceneDialogContainer.visible = true;
            }

            anchors.fill: parent
            header: APP.TEXT_DIALOG_HEADER
            Keys.onEscapePressed: sceneDialogCancel.clicked()

            QbLabel {
                x: theme.dp(8)
                y: theme.dp(4)
                text: APP.TEXT_OPERATE_SCENEDIALOG_NAME
            }
            QbTextField {
                id: newSceneName
                objectName: "newSceneName"
                x: theme.dp(64)
                y: theme.dp(8)
                width: theme.dp(272)
                value: sceneDialog.newSlotName
                onUserChangedValue: {
                    if (sceneDialog.newSlotName !== text)
                        sceneDialog.newSlotName = text;
                }
            }
            QbLabel {
                x: theme.dp(8)
                y: theme.dp(56)
                text: APP.TEXT_OPERATE_SCENEDIALOG_MEMORYSLOT
            }
            Repeater {
                model: operateScreenState.data && operateScreenState.data.operateScreenSystemPresets.count >= 50
                       ? operateScreenState.data.operateScreenSystemPresets : 0
                QbButton {
                    objectName: "slotButton"
                    x: theme.dp(16 + 32 * (index % 10))
                    y: theme.dp(88 + 32 * Math.floor(index / 10))
                    width: theme.dp(32)
                    label: "U" + (index + 1)
                    selectable: true
                    selected: modelData && sceneDialog.slotChosen
                              && root.sameId(modelData.systemPresetServerId, sceneDialog.newSlotSystemPresetServerId)
                    onClicked: sceneDialog.newSlotSystemPresetServerId = modelData.systemPresetServerId
                }
            }
            QbLabel {
                x: theme.dp(16)
                y: theme.dp(264)
                text: APP.TEXT_OPERATE_SCENEDIALOG_GPI
                visible: sceneDialog.showGPI
            }
            QbButton {
                objectName: "gpiOff"
                x: theme.dp(64)
                y: theme.dp(264)
                width: theme.dp(64)
                selectable: true
                label: APP.KEY_OPERATE_SCENEDIALOG_GPI_OFF
                selected: sceneDialog.newSlotGPI === 0
                visible: sceneDialog.showGPI
                onClicked: sceneDialog.newSlotGPI = 0
            }
            QbButton {
                objectName: "gpi1"
                x: theme.dp(128)
                y: theme.dp(264)
                width: theme.dp(64)
                selectable: true
                label: APP.KEY_OPERATE_SCENEDIALOG_GPI_GPI1
                selected: sceneDialog.newSlotGPI === 1
                visible: sceneDialog.showGPI
                onClicked: sceneDialog.newSlotGPI = 1
            }
            QbButton {
                objectName: "gpi2"
                x: theme.dp(192)
                y: theme.dp(264)
                width: theme.dp(64)
                selectable: true
                label: APP.KEY_OPERATE_SCENEDIALOG_GPI_GPI2
                selected: sceneDialog.newSlotGPI === 2
                visible: sceneDialog.showGPI
                onClicked: sceneDialog.newSlotGPI = 2
            }
            QbButton {
                objectName: "sceneDialogStore"
                x: theme.dp(16)
                y: theme.dp(312)
                label: APP.TEXT_OPERATE_SCENEDIALOG_STORE_BUTTON
                enabled: sceneDialog.slotChosen
                onClicked: {
                    userActions.storeSystemPreset(sceneDialog.newSlotSystemPresetServerId, sceneDialog.newSlotName,
                                                  sceneDialog.newSlotGPI);
                    sceneDialogContainer.visible = false;
                }
            }
            QbButton {
                id: sceneDialogCancel
                objectName: "sceneDialogCancel"
                x: theme.dp(168)
                y: theme.dp(312)
                label: APP.TEXT_OPERATE_SCENEDIALOG_CANCEL_BUTTON
                onClicked: sceneDialogContainer.visible = false
            }
        }
    }
}
