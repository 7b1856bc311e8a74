import QtQuick
import Velmora

// The support tab: the questions with their search, then the support chat (or, without a
// signed-in user, the line that asks for one).
Item {
    id: page
    property bool compact: false
    property alias model: help
    property alias panel: panelView.panel

    HelpPageModel {
        id: help
        query: search.text
        Component.onCompleted: start()
    }

    Flickable {
        id: flick
        KeepFocusInView { flickable: flick }
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        readonly property real sidePad: page.compact ? 16 : 24
        readonly property real topPad: page.compact ? 16 : 22
        readonly property real bottomPad: page.compact ? 28 : 40
        contentWidth: width
        contentHeight: column.height + topPad + bottomPad

        // A face of the chat that changes brings the panel's top into view.
        function revealPanel() {
            const top = column.y + panelView.y - 12
            if (top < contentY || top > contentY + height * 0.6)
                contentY = Math.max(0, Math.min(top, contentHeight - height))
        }

        Column {
            id: column
            width: Math.min(flick.width - 2 * flick.sidePad, 900)
            x: (flick.width - width) / 2
            y: flick.topPad

            InfoText {
                heading: true
                width: parent.width
                text: PersianFormat.text(SupportTexts.helpTitle)
                horizontalAlignment: Text.AlignLeft
                font.family: Theme.fontFamily
                font.pixelSize: 23
                font.weight: Font.DemiBold
                font.letterSpacing: -0.4
                lineHeight: 1.4
                color: Theme.text
            }
            InfoText {
                width: parent.width
                text: PersianFormat.text(SupportTexts.helpSubtitle)
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 13
                lineHeight: 1.75
                color: Theme.textSecondary
            }
            Item { width: 1; height: 16 }
            SearchField {
                id: search
                width: parent.width
                hint: SupportTexts.searchHint
            }
            Item { width: 1; height: 14 }

            Column {
                width: parent.width
                spacing: 8
                visible: !help.nothingFound
                Repeater {
                    model: help.questions
                    delegate: FaqTile {
                        required property string question
                        required property string answer
                        required property bool initiallyOpen
                        width: parent.width
                        questionText: question
                        answerText: answer
                        Component.onCompleted: open = initiallyOpen
                        // The single match of a search opens while it is typed.
                        onInitiallyOpenChanged: if (initiallyOpen) open = true
                    }
                }
            }

            Column {
                width: parent.width
                visible: help.nothingFound
                topPadding: 28
                bottomPadding: 8
                spacing: 6
                InfoText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: PersianFormat.text(SupportTexts.nothingFoundTitle)
                    font.family: Theme.fontFamily
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                InfoText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: PersianFormat.text(SupportTexts.nothingFoundText)
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    lineHeight: 1.75
                    color: Theme.textSecondary
                }
            }

            SectionTitle {
                width: parent.width
                text: SupportTexts.stillStuck
            }

            SupportPanelView {
                id: panelView
                width: parent.width
                visible: help.supportAvailable
                active: help.supportAvailable
                compact: page.compact
                onFaceShown: flick.revealPanel()
            }
            InfoText {
                width: parent.width
                visible: !help.supportAvailable
                topPadding: 18
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: PersianFormat.text(SupportTexts.signInFirst)
                font.family: Theme.fontFamily
                font.pixelSize: 14
                color: Theme.textSecondary
            }
        }
    }
}
