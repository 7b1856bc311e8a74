// The smallest Qt Quick program worth comparing with: a window with one text and one button,
// the same toolkit, renderer and display as the client. Says "first-frame" as the client
// does when VELMORA_REPORT_FIRST_FRAME is set (the start-up benchmark).
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>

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
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (window && qEnvironmentVariableIsSet("VELMORA_REPORT_FIRST_FRAME")) {
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [] {
            static bool reported = false;
            if (reported)
                return;
            reported = true;
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
        });
    }
    return QGuiApplication::exec();
}
