// velmora-devserver: the development backend the client talks to on this machine.
#include "dev_server.h"

#include <QCoreApplication>
#include <QTextStream>
#include <csignal>

namespace {
void quitOnSignal(int)
{
    QCoreApplication::quit();
}
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("velmora-devserver"));
    qSetMessagePattern(QStringLiteral("%{time yyyy-MM-dd hh:mm:ss.zzz} %{if-warning}warning: %{endif}%{message}"));

    QString error;
    bool helpShown = false;
    // parse gives none both for bad arguments and for help. helpShown tells them apart: help goes
    // to stdout with exit 0, an error goes to stderr with exit 2.
    const auto options = velmora::devserver::DevServerOptions::parse(app.arguments(), &error, &helpShown);
    if (!options) {
        QTextStream(helpShown ? stdout : stderr) << error << (error.endsWith(QLatin1Char('\n')) ? "" : "\n");
        return helpShown ? 0 : 2;
    }

    velmora::devserver::DevServer server(*options);
    if (!server.start(&error)) {
        QTextStream(stderr) << "velmora-devserver: " << error << "\n";
        return 1;
    }
    // Handlers are set only after start succeeded. SIGINT and SIGTERM end the event loop, so exec
    // returns and server is destroyed as main leaves.
    std::signal(SIGINT, quitOnSignal);
    std::signal(SIGTERM, quitOnSignal);
    return app.exec();
}
