/*
 * Runs external programs with a time limit, using waitUntil for the wait and killing any program
 * that outlasts the limit. On top of that it builds small network helpers: commands inside a named
 * namespace, the interface a route leaves by, and a mask's prefix length.
 */
#include "support/program_run.h"

#include "support/coro_test.h"

#include <QProcess>
#include <QtAlgorithms>

namespace velmora::test {

Run run(const QString& program, const QStringList& arguments, int limitMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A program still running at limitMs is killed and reaped, and the call returns the default
    // Run with exit code -1 and no output.
    if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::milliseconds(limitMs))) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(process.readAll())};
}

Run inNamespace(const QString& space, QStringList arguments, int limitMs)
{
    // Prepending in reverse order yields "netns exec <space> <arguments...>".
    arguments.prepend(space);
    arguments.prepend(QStringLiteral("exec"));
    arguments.prepend(QStringLiteral("netns"));
    return run(QStringLiteral("ip"), arguments, limitMs);
}

QString leavesBy(const QString& address)
{
    const QString text = run(QStringLiteral("ip"), {QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("get"), address}).output;
    const qsizetype at = text.indexOf(QStringLiteral(" dev "));
    return at < 0 ? text : text.mid(at + 5).section(QLatin1Char(' '), 0, 0);
}

int prefixLength(const QString& mask)
{
    int bits = 0;
    for (const QString& part : mask.split('.'))
        bits += qPopulationCount(quint32(part.toUInt()));
    return bits;
}

}
