#include "dev_server_options.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace velmora::devserver {

QString DevServerOptions::defaultSeedPath()
{
    // The path comes from a compile-time macro.
    return QStringLiteral(VELMORA_DEVSERVER_DEFAULT_SEED);
}

std::optional<DevServerOptions> DevServerOptions::parse(const QStringList& arguments, QString* error, bool* helpShown)
{
    *helpShown = false;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Velmora development backend: every /api/app endpoint the client calls, in memory, "
        "with UDP echo endpoints for the server nodes."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("TCP port to listen on (0: any free port)."),
                                  QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                  QStringLiteral("ADDRESS"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed file (default: the committed devserver/seed.json)."),
                                  QStringLiteral("FILE"));
    const QCommandLineOption control(QStringLiteral("dev-control"),
                                     QStringLiteral("Serve the /__dev/ control surface used by tests."));
    const QCommandLineOption noCode(QStringLiteral("no-dev-code"),
                                    QStringLiteral("Leave devCode out of code answers, as a production backend does."));
    const QCommandLineOption quiet(QStringLiteral("no-auto-support"),
                                   QStringLiteral("Support never reads or answers by itself."));
    const QCommandLineOption hold(QStringLiteral("poll-hold-seconds"),
                                  QStringLiteral("How long a support long poll is held (default 25)."),
                                  QStringLiteral("S"), QStringLiteral("25"));
    const QCommandLineOption nodes(QStringLiteral("node-engine"),
                                   QStringLiteral("Run every server node for real with this engine program (root, in a "
                                                  "network namespace made for it)."),
                                   QStringLiteral("PROGRAM"));
    parser.addOptions({help, port, host, seed, control, noCode, quiet, hold, nodes});

    // parse fails on unknown options and on options missing their value.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    // Help is checked before the positional and value checks, so --help works even alongside bad
    // values.
    if (parser.isSet(help)) {
        *helpShown = true;
        *error = parser.helpText();
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument: %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }

    DevServerOptions options;
    bool ok = false;
    // toUInt fails on negative or non-numeric text. A value like 70000 converts but fails the
    // range check.
    const uint portValue = parser.value(port).toUInt(&ok);
    if (!ok || portValue > 65535) {
        *error = QStringLiteral("--port must be a number from 0 to 65535");
        return std::nullopt;
    }
    options.port = quint16(portValue);
    // Only literal IPv4 or IPv6 addresses are accepted; a host name such as localhost fails.
    if (!options.host.setAddress(parser.value(host))) {
        *error = QStringLiteral("--host must be an IP address");
        return std::nullopt;
    }
    options.seedPath = parser.isSet(seed) ? parser.value(seed) : defaultSeedPath();
    // The seed file's existence is checked now so a wrong path fails before the server starts.
    if (!QFileInfo(options.seedPath).isFile()) {
        *error = QStringLiteral("seed file not found: %1").arg(options.seedPath);
        return std::nullopt;
    }
    options.devControl = parser.isSet(control);
    // Dev codes and automatic support stay on unless their no- flag is given.
    options.revealCodes = !parser.isSet(noCode);
    options.autoSupport = !parser.isSet(quiet);
    // Fractional seconds are allowed: 0.5 gives 500 ms and 600 gives 600,000 ms. Zero, negatives,
    // values over 600 and non-numbers are refused.
    const double seconds = parser.value(hold).toDouble(&ok);
    if (!ok || seconds <= 0 || seconds > 600) {
        *error = QStringLiteral("--poll-hold-seconds must be above 0 and at most 600");
        return std::nullopt;
    }
    options.longPollHoldMs = int(seconds * 1000);
    if (parser.isSet(nodes)) {
        // The program is stored as an absolute path and must exist and be executable.
        options.nodeEngine = QFileInfo(parser.value(nodes)).absoluteFilePath();
        if (!QFileInfo(options.nodeEngine).isExecutable()) {
            *error = QStringLiteral("--node-engine must name a program: %1").arg(parser.value(nodes));
            return std::nullopt;
        }
    }
    return options;
}

}
