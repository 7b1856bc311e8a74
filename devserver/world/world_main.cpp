// velmora-world: the servers of the development world, run inside the world's network
// namespace (scripts/dev-world.sh makes it): the seed's game networks answer here, its
// game names and a few outside names resolve here, and the client's direct link gets the
// seed's conditions.
#include "world_plan.h"
#include "world_servers.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QTextStream>
#include <csignal>

using namespace velmora::devserver;

namespace {

void quitOnSignal(int)
{
    QCoreApplication::quit();
}

// The call counts as successful only when the tool finishes within 10 s, exits normally and
// returns code 0. Its merged stdout and stderr go to `said` whether or not it succeeded.
bool run(const QString& program, const QStringList& arguments, QString* said = nullptr)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    const bool ok = tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (said)
        *said = QString::fromLocal8Bit(tool.readAll()).trimmed();
    return ok;
}

// For delay 40, jitter 10 and loss 1.5, this builds "qdisc replace dev <link> root netem delay
// 40ms 10ms loss 1.5%". The jitter has to follow the delay directly, and zero jitter or zero loss
// leaves that part out.
QStringList netemArguments(const QString& link, const NodeConditions& direct)
{
    QStringList arguments = {QStringLiteral("qdisc"), QStringLiteral("replace"), QStringLiteral("dev"), link,
                             QStringLiteral("root"), QStringLiteral("netem"), QStringLiteral("delay"),
                             QStringLiteral("%1ms").arg(direct.delayMs)};
    if (direct.jitterMs > 0)
        arguments << QStringLiteral("%1ms").arg(direct.jitterMs);
    if (direct.lossPercent > 0)
        arguments << QStringLiteral("loss") << QStringLiteral("%1%").arg(direct.lossPercent);
    return arguments;
}

// dnsmasq runs in the foreground with no upstream resolvers, no hosts file and no config file. It
// binds only the name-server and baseline addresses. Each "--address=/domain/addr" answers for the
// domain and its subdomains.
QStringList nameServerArguments(const WorldPlan& plan)
{
    QStringList arguments = {QStringLiteral("--keep-in-foreground"), QStringLiteral("--no-resolv"), QStringLiteral("--no-hosts"),
                             QStringLiteral("--no-poll"), QStringLiteral("--conf-file=/dev/null"), QStringLiteral("--pid-file="),
                             QStringLiteral("--bind-interfaces"), QStringLiteral("--user=root"),
                             QStringLiteral("--listen-address=") + WorldPlan::kNameServer,
                             QStringLiteral("--listen-address=") + WorldPlan::kBaselineHost};
    for (const auto& [domain, address] : plan.names)
        arguments << QStringLiteral("--address=/%1/%2").arg(domain, address);
    return arguments;
}

}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The development world's game servers and name server."));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed file."), QStringLiteral("FILE"));
    const QCommandLineOption linkOption(QStringLiteral("direct-link"), QStringLiteral("The world's side of the client's direct link."),
                                        QStringLiteral("LINK"));
    parser.addHelpOption();
    parser.addOptions({seedOption, linkOption});
    parser.process(app);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QFile seedFile(parser.value(seedOption));
    QString error;
    // When the file cannot be opened, `error` stays empty and the message below ends with no
    // reason.
    const auto plan = seedFile.open(QIODevice::ReadOnly) ? WorldPlan::fromSeed(seedFile.readAll(), &error) : std::nullopt;
    if (!plan) {
        err << "velmora-world: cannot read the seed " << seedFile.fileName() << ": " << error << Qt::endl;
        return 2;
    }

    // Loopback must be up before addresses and local routes on "lo" can answer.
    run(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")});
    // The client reaches the nodes' endpoints across the world.
    run(QStringLiteral("sysctl"), {QStringLiteral("-qw"), QStringLiteral("net.ipv4.ip_forward=1")});
    // The name server and the baseline target are put on loopback as /32 addresses, so the world
    // answers for them itself.
    for (const QString& host : {WorldPlan::kNameServer, WorldPlan::kBaselineHost})
        run(QStringLiteral("ip"), {QStringLiteral("addr"), QStringLiteral("replace"), host + QStringLiteral("/32"),
                                   QStringLiteral("dev"), QStringLiteral("lo")});
    // A "local" route makes every address in the network count as this host's own. A failure ends
    // the program with code 1, because that network's game servers could not answer.
    for (const QString& network : plan->networks)
        if (!run(QStringLiteral("ip"), {QStringLiteral("route"), QStringLiteral("replace"), QStringLiteral("local"), network,
                                        QStringLiteral("dev"), QStringLiteral("lo")}, &error)) {
            err << "velmora-world: " << network << " does not answer: " << error << Qt::endl;
            return 1;
        }

    WorldServers servers;
    QStringList serverAddresses;
    // Each network gets one server address, its first host, from `WorldPlan::gameAddress`.
    for (const QString& network : plan->networks)
        serverAddresses.append(WorldPlan::gameAddress(network));
    if (!servers.start(serverAddresses, WorldPlan::kEchoPort, WorldPlan::kReplyPort, &error)) {
        err << "velmora-world: " << error << Qt::endl;
        return 1;
    }

    const QString link = parser.value(linkOption);
    if (!link.isEmpty()) {
        if (run(QStringLiteral("tc"), netemArguments(link, plan->direct), &error)) {
            out << "velmora-world: direct link " << link << ": netem delay " << plan->direct.delayMs << " ms" << Qt::endl;
        } else {
            // No netem in this kernel: the game servers hold back their UDP answers to the link.
            const QNetworkInterface face = QNetworkInterface::interfaceFromName(link);
            const auto entries = face.addressEntries();
            if (entries.isEmpty()) {
                err << "velmora-world: the direct link " << link << " has no address" << Qt::endl;
                return 1;
            }
            servers.holdBack({entries.first().ip(), entries.first().prefixLength()}, plan->direct);
            out << "velmora-world: direct link " << link << ": no netem (" << error << "); the game servers hold back their answers "
                << plan->direct.delayMs << " ms" << Qt::endl;
        }
    }

    QProcess names;
    names.setProcessChannelMode(QProcess::ForwardedChannels);
    names.start(QStringLiteral("dnsmasq"), nameServerArguments(*plan));
    if (!names.waitForStarted(5000)) {
        err << "velmora-world: the name server (dnsmasq) did not start" << Qt::endl;
        return 1;
    }
    // If dnsmasq exits on its own, the whole program ends with code 1.
    QObject::connect(&names, &QProcess::finished, &app, [&err] {
        err << "velmora-world: the name server ended" << Qt::endl;
        QCoreApplication::exit(1);
    });

    std::signal(SIGINT, quitOnSignal);
    std::signal(SIGTERM, quitOnSignal);
    out << "velmora-world: ready, " << plan->networks.size() << " networks, " << plan->names.size() << " names" << Qt::endl;
    const int result = app.exec();
    // Disconnecting first keeps the terminate below from setting off the "name server ended"
    // handler during shutdown.
    QObject::disconnect(&names, nullptr, &app, nullptr);
    names.terminate();
    names.waitForFinished(3000);
    return result;
}
