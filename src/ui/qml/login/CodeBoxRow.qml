import QtQuick
import QtQuick.Controls.Basic
import Velmora

// Five one-digit boxes, left to right; the model moves the focus and starts verification.
Row {
    id: row
    required property LoginModel model
    spacing: 10
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    function focusBox(index) {
        const box = boxes.itemAt(index)
        if (box) box.forceActiveFocus()
    }
    // The model owns the digits: every change is written back into the five boxes.
    function refresh() {
        for (let i = 0; i < 5; ++i) {
            const box = boxes.itemAt(i)
            if (box && box.text !== row.model.boxText(i)) box.text = row.model.boxText(i)
        }
    }
    Connections {
        target: row.model
        function onChanged() { row.refresh() }
    }

    Repeater {
        id: boxes
        model: 5
        delegate: TextField {
            id: box
            required property int index
            readonly property bool filled: text.length > 1
            width: (row.width - row.spacing * 4) / 5
            height: 66
            text: row.model.boxText(index)
            horizontalAlignment: TextInput.AlignHCenter
            verticalAlignment: TextInput.AlignVCenter
            inputMethodHints: Qt.ImhDigitsOnly
            Accessible.name: "رقم " + PersianFormat.digits(index + 1) + " از ۵ رقم کد"
            Accessible.ignored: !visible
            font.family: Theme.fontFamily
            font.pixelSize: 24
            font.weight: Font.DemiBold
            color: Theme.text
            selectionColor: "transparent"
            background: Rectangle {
                radius: 16
                color: box.filled ? Theme.withAlpha(Theme.accent, 0.08) : Qt.rgba(1, 1, 1, 0.04)
                border.width: box.activeFocus ? 2 : 1
                border.color: box.filled || box.activeFocus ? Theme.withAlpha(Theme.accent, box.activeFocus ? 0.8 : 0.5)
                                                            : Theme.hairline
                Behavior on border.color { ColorAnimation { duration: 120 } }
            }
            onTextEdited: {
                row.model.editBox(index, text)
                row.refresh()
                row.focusBox(row.model.focusBox)
                const focused = boxes.itemAt(row.model.focusBox)
                focused.cursorPosition = focused.text.length
            }
            onActiveFocusChanged: if (activeFocus) cursorPosition = text.length
            Component.onCompleted: if (index === 0) forceActiveFocus()
        }
    }
}
