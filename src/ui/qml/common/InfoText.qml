import QtQuick

// A text that informs (a heading, a value, a status line, an answer): screen readers read it
// while it is shown. `spokenText` replaces the shown text where that holds markup.
Text {
    property string spokenText: text
    property bool heading: false
    Accessible.role: heading ? Accessible.Heading : Accessible.StaticText
    Accessible.name: spokenText
    Accessible.ignored: !visible || spokenText.length === 0
}
