#include "support/ping_once.h"

#include <QCoroProcess>
#include <QProcess>
#include <QRegularExpression>

namespace velmora::test {

// Runs ping once, awaiting its start and end through QCoro, and parses the round trip from the
// output's "time=" field. A failed start, a run lasting longer than waitSeconds plus three
// seconds, a nonzero exit, or output without a time all give no value.
QCoro::Task<std::optional<double>> pingOnce(QString source, QString target, int waitSeconds)
{
    QStringList arguments;
    arguments << "-n" << "-c" << "1" << "-W" << QString::number(waitSeconds) << "-I" << source << target;
    QProcess ping;
    ping.setProgram(QStringLiteral("ping"));
    ping.setArguments(arguments);
    auto running = qCoro(ping);
    if (!co_await running.start() || !co_await running.waitForFinished((waitSeconds + 3) * 1000) || ping.exitCode() != 0)
        co_return std::nullopt;
    const auto match = QRegularExpression(QStringLiteral("time=([0-9.]+) ms")).match(QString::fromLocal8Bit(ping.readAllStandardOutput()));
    if (!match.hasMatch())
        co_return std::nullopt;
    co_return match.captured(1).toDouble();
}

}
