/*
 * Writes the server's log lines under the "velmora.devserver" category, unquoted: requests and
 * notes at info level, warnings at warning level. A request line looks like "GET /api/app/sessions
 * 200 3.4 ms".
 */
#include "request_log.h"

Q_LOGGING_CATEGORY(devserverLog, "velmora.devserver")

namespace velmora::devserver {

void RequestLog::request(const QString& method, const QString& path, int status, double elapsedMs)
{
    qCInfo(devserverLog).noquote() << method << path << status
                                   << QString::number(elapsedMs, 'f', 1) + QStringLiteral(" ms");
}

void RequestLog::note(const QString& text)
{
    qCInfo(devserverLog).noquote() << text;
}

void RequestLog::warning(const QString& text)
{
    qCWarning(devserverLog).noquote() << text;
}

}
