import QtQuick
import QtQuick.Window
import Velmora

// The support chat: the conversation list, the new-conversation form or one conversation,
// replacing each other in place.
Item {
    id: view
    property bool active: true
    property bool compact: false
    readonly property SupportPanel panel: loader.item ? loader.item.panel : null
    signal faceShown()
    function holds(item) {
        for (; item; item = item.parent) {
            if (item === view)
                return true
        }
        return false
    }
    // Whether the last control the keyboard was on sits in the chat. A control that goes
    // away leaves the focus on a scope around it; that does not count as leaving.
    property bool focusInside: false
    Connections {
        target: view.Window.window
        function onActiveFocusItemChanged() {
            const item = view.Window.activeFocusItem
            if (item && (item.activeFocusOnTab || item.cursorPosition !== undefined))
                view.focusInside = view.holds(item)
        }
    }

    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    // The panel exists only while the view is active, so its timer and long poll end with it.
    Loader {
        id: loader
        width: parent.width
        active: view.active
        sourceComponent: Item {
            id: body
            property alias panel: model
            implicitHeight: faces.item ? faces.item.implicitHeight : 0

            SupportPanel {
                id: model
                Component.onCompleted: start()
                onFaceChanged: view.faceShown()
            }
            Loader {
                id: faces
                width: parent.width
                // The focus was on the face just replaced: it goes to the new one instead
                // of falling back to the navigation.
                onLoaded: {
                    if (view.focusInside)
                        Qt.callLater(() => { if (faces.item && faces.item.focusFirst) faces.item.focusFirst() })
                }
                sourceComponent: model.face === SupportPanel.Thread ? threadFace
                               : model.face === SupportPanel.Form ? formFace : listFace
            }
            Component {
                id: listFace
                TicketListFace { panel: model; compact: view.compact }
            }
            Component {
                id: formFace
                NewTicketFace { form: model.form; compact: view.compact; onBackRequested: model.closeForm() }
            }
            Component {
                id: threadFace
                ThreadFace { panel: model; compact: view.compact }
            }
        }
    }
}
