#include "support/ping_once.h"

#include <QProcess>
#include <QRegularExpression>

namespace velmora::test {

std::optional<double> pingOnce(const QString& source, const QString& target, int waitSeconds)
{
    QProcess ping;
    ping.start(QStringLiteral("ping"), {"-n", "-c", "1", "-W", QString::number(waitSeconds), "-I", source, target});
    if (!ping.waitForFinished((waitSeconds + 3) * 1000) || ping.exitCode() != 0)
        return std::nullopt;
    const auto match = QRegularExpression(QStringLiteral("time=([0-9.]+) ms")).match(QString::fromLocal8Bit(ping.readAllStandardOutput()));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toDouble();
}

}
