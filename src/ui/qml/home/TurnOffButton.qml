import QtQuick
import Velmora

// "خاموش کن": the way to disconnect while the orb itself does nothing.
SecondaryButton {
    property Item home
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    width: Math.min(parent ? parent.width : 220, 220)
    text: home.rules.turnOffText
    iconName: "power_settings_new"
    onClicked: home.panel.disconnectTunnel()
}
