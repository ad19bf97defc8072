import QtQuick 2.6
import QuibelClient.ModelQmlBridge 1.0
import QuibelClient.Control 1.0

// System settings beside the file menu. Temperature and units live on the server and are
// only requested here; the marks move when the change comes back. Zoom is the theme's.
Rectangle {
    id: root

    color: theme.gray07

    // Without the state nothing is marked and unit clicks request nothing.
    QbEntityProxy {
        id: applicationState
        entityAlias: APP.ALIAS_APPLICATIONSTATE
    }

    Column {
        anchors.fill: parent
        anchors.margins: theme.margin
        spacing: theme.spacing

        Item {
            width: parent.width
            height: theme.dp(32)

            QbIcon {
                key: APP.ICONKEY_APPBAR_FILE_SETTINGS_SECTION
                sizeClass: APP.QBICON_SIZECLASS_SMALL
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
            }
            QbText {
                text: APP.TEXT_APPBAR_FILE_SETTINGS_SECTION_TITLE
                textFormat: Text.PlainText
                anchors.left: parent.left
                anchors.leftMargin: theme.dp(32)
                anchors.verticalCenter: parent.verticalCenter
            }
            Rectangle {
                width: parent.width
                height: theme.dp(1)
                color: theme.gray05
                anchors.bottom: parent.bottom
            }
        }

        QbCellContainer {
            id: cells

            property int labelColumnWidth: 4

            showBoundingRect: false
            showBoundingRectOfAllChildren: false

            QbCellLabel {
                grid.row: 0; grid.column: 0; grid.width: cells.labelColumnWidth; grid.height: 2
                text: APP.TEXT_APPBAR_FILE_SETTINGS_TEMPERATURE
            }
            QbCellSpinBox {
                readonly property string test_key: "temperature_edit"
                grid.row: 0; grid.column: cells.labelColumnWidth; grid.width: 3; grid.height: 2
                confirmMode: true
                valueIn: applicationState.data ? applicationState.data.temp : 0
                fromIn: applicationState.data ? applicationState.data.tempMinValue : 0
                toIn: applicationState.data ? applicationState.data.tempMaxValue : 99
                suffix: applicationState.data && applicationState.data.tempUnit === APP.KEY_TEMPERATURE_FAHRENHEIT
                        ? APP.TEXT_APPBAR_FILE_SETTINGS_TEMPERATURE_FAHRENHEIT
                        : APP.TEXT_APPBAR_FILE_SETTINGS_TEMPERATURE_CELSIUS
                onUserChangedValue: if (applicationState.data) userActions.setTemperature(applicationState.data.systemSettingServerId, value)
            }
            QbCell {
                readonly property string test_key: "temperatureunit_edit"
                grid.row: 0; grid.column: cells.labelColumnWidth + 3; grid.width: 3

                Row {
                    anchors.fill: parent
                    anchors.margins: parent.cellStyle.defaultMargin
                    Repeater {
                        model: [
                            { key: "temperatureunit_edit_c", unit: APP.KEY_TEMPERATURE_CELSIUS, label: APP.TEXT_APPBAR_FILE_SETTINGS_TEMPERATURE_CELSIUS },
                            { key: "temperatureunit_edit_f", unit: APP.KEY_TEMPERATURE_FAHRENHEIT, label: APP.TEXT_APPBAR_FILE_SETTINGS_TEMPERATURE_FAHRENHEIT }
                        ]
                        QbButton {
                            readonly property string test_key: modelData.key
                            width: theme.dp(48)
                            selectable: true
                            autoExclusive: true
                            label: modelData.label
                            selected: applicationState.data ? applicationState.data.tempUnit === modelData.unit : false
                            onClicked: if (applicationState.data) userActions.setTemperatureUnit(applicationState.data.systemSettingServerId, modelData.unit)
                        }
                    }
                }
            }

            QbCellLabel {
                grid.row: 2; grid.column: 0; grid.width: cells.labelColumnWidth; grid.height: 2
                text: APP.TEXT_APPBAR_FILE_SETTINGS_DEFAULTDELAYUNIT
            }
            QbCell {
                readonly property string test_key: "defaultdelayunit_edit"
                grid.row: 2; grid.column: cells.labelColumnWidth; grid.width: 6

                Row {
                    id: defaultDelayUnits
                    anchors.fill: parent
                    anchors.margins: parent.cellStyle.defaultMargin
                    Repeater {
                        model: [
                            { key: "defaultdelayunit_edit_m", unit: APP.KEY_DELAY_METER },
                            { key: "defaultdelayunit_edit_ft", unit: APP.KEY_DELAY_FEET },
                            { key: "defaultdelayunit_edit_ms", unit: APP.KEY_DELAY_MILLISECONDS }
                        ]
                        QbButton {
                            readonly property string test_key: modelData.key
                            width: theme.dp(48)
                            selectable: true
                            autoExclusive: true
                            label: modelData.unit
                            selected: applicationState.data ? applicationState.data.defaultDelayUnit === modelData.unit : false
                            onClicked: if (applicationState.data) userActions.setDefaultDelayUnit(applicationState.data.systemSettingServerId, modelData.unit)
                        }
                    }
                }
            }

            QbCellLabel {
                grid.row: 4; grid.column: 0; grid.width: cells.labelColumnWidth; grid.height: 2
                text: APP.TEXT_APPBAR_FILE_SETTINGS_ZOOM
            }
            QbCell {
                readonly property string test_key: "zoom_edit"
                grid.row: 4; grid.column: cells.labelColumnWidth; grid.width: 6

                Row {
                    anchors.fill: parent
                    anchors.margins: parent.cellStyle.defaultMargin
                    Repeater {
                        model: [
                            { key: "zoom_edit_auto", zoom: APP.KEY_ZOOM_AUTO, label: APP.TEXT_APPBAR_FILE_SETTINGS_ZOOM_AUTO },
                            { key: "zoom_edit_75", zoom: APP.KEY_ZOOM_SMALL, label: APP.TEXT_APPBAR_FILE_SETTINGS_ZOOM_SMALL },
                            { key: "zoom_edit_100", zoom: APP.KEY_ZOOM_DEFAULT, label: APP.TEXT_APPBAR_FILE_SETTINGS_ZOOM_DEFAULT },
                            { key: "zoom_edit_125", zoom: APP.KEY_ZOOM_LARGE, label: APP.TEXT_APPBAR_FILE_SETTINGS_ZOOM_LARGE }
                        ]
                        QbButton {
                            readonly property string test_key: modelData.key
                            width: theme.dp(64)
                            selectable: true
                            autoExclusive: true
                            label: modelData.label
                            // Loose on purpose: the automatic key is the text "0.0".
                            selected: theme.dpZoomFactor == modelData.zoom
                            onClicked: theme.setDpZoomFactor(modelData.zoom)
                        }
                    }
                }
            }
        }
    }
}
