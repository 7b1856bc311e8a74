#pragma once
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora::devserver {

// How the development backend is started.
struct DevServerOptions {
    QHostAddress host = QHostAddress::LocalHost;
    quint16 port = 0;                  // 0: any free port
    QString seedPath;
    bool devControl = false;           // the /__dev/ control surface
    bool revealCodes = true;           // "devCode" in the code request answer
    bool autoSupport = true;           // support's automatic read marks and first answer
    int longPollHoldMs = 25000;
    // The engine program (velmora-engine): with it, every server node is a real node in a
    // network namespace of its own, linked to the namespace the backend runs in. Needs root;
    // meant for a namespace made for the purpose, never the machine's own.
    QString nodeEngine;

    static QString defaultSeedPath();
    // Reads the command line; on a problem returns none and sets `error` (for --help, `error`
    // holds the help text and `helpShown` is set).
    static std::optional<DevServerOptions> parse(const QStringList& arguments, QString* error, bool* helpShown);
};

}
