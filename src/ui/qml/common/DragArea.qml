import QtQuick
import QtQuick.Window

// Moves the frameless window when dragged; a double click maximises or restores it.
MouseArea {
    acceptedButtons: Qt.LeftButton
    onPressed: if (Window.window) Window.window.startSystemMove()
    onDoubleClicked: {
        const w = Window.window
        if (!w) return
        if (w.visibility === Window.Maximized) w.showNormal(); else w.showMaximized()
    }
}
