#pragma once
#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(devserverLog)

namespace velmora::devserver {

// The server's own output: one line per answered request and a line for each notable event.
// Tokens, codes (other than the development code) and query strings never appear here.
class RequestLog {
public:
    static void request(const QString& method, const QString& path, int status, double elapsedMs);
    static void note(const QString& text);
    static void warning(const QString& text);
};

}
