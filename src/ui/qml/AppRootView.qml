import QtQuick
import Velmora

// The login gate: a 320 ms cross-fade between the sign-in screens and the shell, keyed on
// whether a phone number is held.
Item {
    id: gate
    // Height of the shell's bottom navigation while it is shown; floating notices keep above it.
    readonly property real bottomBarHeight: AppRoot.loggedIn && shellLoader.item ? shellLoader.item.bottomNavHeight : 0

    Loader {
        id: loginLoader
        anchors.fill: parent
        active: !AppRoot.loggedIn || opacity > 0
        opacity: AppRoot.loggedIn ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 320; easing.type: Easing.InOutQuad } }
        sourceComponent: LoginScreen {}
    }
    Loader {
        id: shellLoader
        anchors.fill: parent
        active: AppRoot.loggedIn || opacity > 0
        opacity: AppRoot.loggedIn ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 320; easing.type: Easing.InOutQuad } }
        sourceComponent: MainShell {}
    }
}
