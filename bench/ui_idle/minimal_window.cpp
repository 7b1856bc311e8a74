// The smallest Qt Quick program worth comparing with: a window with one text and one button,
// the same toolkit, renderer and display as the client.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(
import QtQuick
import QtQuick.Controls.Basic
Window {
    width: 1180; height: 740; visible: true; title: "minimal"
    Column {
        anchors.centerIn: parent
        spacing: 12
        Text { text: "Velmora" }
        Button { text: "OK" }
    }
}
)");
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
