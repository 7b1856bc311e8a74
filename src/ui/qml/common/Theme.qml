pragma Singleton
import QtQuick

// The palette and type scale every screen shares.
QtObject {
    readonly property color background: "#08090B"
    readonly property color accent: "#38F5B0"
    readonly property color accentLight: "#4DF9BA"
    readonly property color accentDeep: "#2FE0A0"
    readonly property color textOnAccent: "#04241A"
    readonly property color warning: "#FFC53D"
    readonly property color danger: "#FF5C7A"
    readonly property color info: "#5EE7FB"
    readonly property color neutral: "#8C96B4"
    readonly property color text: "#FAFAFA"
    readonly property color textSecondary: "#81818C"
    readonly property color textEmphasis: "#ADADB8"
    readonly property color snackBar: "#161A20"
    readonly property color hairline: Qt.rgba(1, 1, 1, 0.075)
    readonly property color hairlineHover: Qt.rgba(1, 1, 1, 0.18)
    readonly property color cardTop: Qt.rgba(1, 1, 1, 0.055)
    readonly property color cardBottom: Qt.rgba(1, 1, 1, 0.02)
    readonly property color navBar: Qt.rgba(0x0A / 255, 0x0B / 255, 0x0E / 255, 0.95)

    readonly property string fontFamily: "Vazirmatn"
    readonly property string iconsOutlined: "Material Icons Outlined"
    readonly property string iconsRound: "Material Icons Round"

    // `c` may be a colour or a colour text ("#FFFFFF"); a text has no r, g and b of its own.
    function withAlpha(c, a) {
        const k = Qt.lighter(c, 1.0)
        return Qt.rgba(k.r, k.g, k.b, a)
    }
}
