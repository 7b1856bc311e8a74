/*
 * Runs the system ping through the command runner and reads reply times from its text.
 * pingOnceIcmp sends one echo and reads the first time; pingSeriesIcmp sends several in one run
 * and gives one entry per echo. Only an exit code of -1 is taken as no result; any other exit code
 * still has its output read, so a run that exits nonzero after lost replies can still yield times.
 */
#include "latency/icmp_ping.h"

#include "platform/ping_arguments.h"

#include <QRegularExpression>
#include <cmath>

using namespace std::chrono_literals;

namespace velmora {

std::optional<int> readPingTime(const QString& text)
{
    // Static, so the pattern is compiled once. It takes the number between = or < and ms:
    // "time=12.6ms" captures 12.6, "time<1ms" captures 1.
    static const QRegularExpression pattern(QStringLiteral(R"([=<]\s*(\d+(?:[.,]\d+)?)\s*ms)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = match.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // 12.6 rounds to 13, and 0.4 rounds to 0 and is raised to 1, so an answered echo never reads
    // as zero.
    return std::max(1, int(std::lround(value)));
}

QList<std::optional<int>> readPingReplies(const QString& output, int count)
{
    QList<std::optional<int>> replies;
    // Splits on any of the three line endings, since Windows ends lines with CR LF and iputils
    // with LF.
    const QStringList lines = output.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString& line : lines) {
        if (replies.size() >= count)
            break;
        // Headers, timeouts and statistics hold no "ttl=" and are passed over, so lost echoes take
        // no place here; the padding below puts them at the end rather than where they were lost.
        if (line.toLower().contains(QLatin1String("ttl=")))
            replies.append(readPingTime(line));
    }
    while (replies.size() < count)
        replies.append(std::nullopt);
    return replies;
}

QCoro::Task<std::optional<int>> pingOnceIcmp(CommandRunner runner, QString host, std::optional<QString> source,
                                             std::chrono::milliseconds timeLimit)
{
    const QStringList arguments = platform::pingArguments(1, timeLimit, source, host);
    const CommandResult result = co_await runner.run(CommandRequest::pingProbe(arguments, timeLimit));
    if (result.exitCode == -1)
        co_return std::nullopt;
    co_return readPingTime(result.output);
}

QCoro::Task<QList<std::optional<int>>> pingSeriesIcmp(CommandRunner runner, QString host, int count)
{
    const QStringList arguments = platform::pingArguments(count, 1000ms, std::nullopt, host);
    const CommandResult result = co_await runner.run(CommandRequest::pingEchoes(arguments, count));
    if (result.exitCode == -1) {
        QList<std::optional<int>> none;
        for (int i = 0; i < count; ++i)
            none.append(std::nullopt);
        co_return none;
    }
    co_return readPingReplies(result.output, count);
}

}
