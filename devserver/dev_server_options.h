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

    static QString defaultSeedPath();
    // Reads the command line; on a problem returns none and sets `error` (for --help, `error`
    // holds the help text and `helpShown` is set).
    static std::optional<DevServerOptions> parse(const QStringList& arguments, QString* error, bool* helpShown);
};

}
