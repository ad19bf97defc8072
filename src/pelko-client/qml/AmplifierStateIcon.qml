import QtQuick 2.6
import QtQuick.Layouts 1.1
import QuibelClient.Control 1.0

// What kind of amplifier a tile stands for: template, configured device, or a found device
// that is online or not. A template wins over the other flags; online counts only once found.
QbIcon {
    id: root

    readonly property string iconTemplate: APP.ICONKEY_RACK_STATE_TEMPLATE
    readonly property string iconDevice: APP.ICONKEY_RACK_STATE_DEVICE
    readonly property string iconDeviceOffline: APP.ICONKEY_RACK_STATE_DEVICEOFFLINE
    readonly property string iconDeviceOnline: APP.ICONKEY_RACK_STATE_DEVICEONLINE

    property bool isTemplate: false
    property bool isDiscovered: false
    property bool isOnline: false

    anchors.right: parent ? parent.right : undefined
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined

    key: isTemplate ? iconTemplate
                    : (isDiscovered ? (isOnline ? iconDeviceOnline : iconDeviceOffline) : iconDevice)
}
