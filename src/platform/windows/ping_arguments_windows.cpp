#include "platform/ping_arguments.h"

namespace velmora::platform {

// Windows ping: -n count, -w wait in milliseconds, -S source.
QStringList pingArguments(int count, std::chrono::milliseconds wait, const std::optional<QString>& source,
                          const QString& host)
{
    QStringList arguments{QStringLiteral("-n"), QString::number(count), QStringLiteral("-w"), QString::number(wait.count())};
    if (source)
        arguments << QStringLiteral("-S") << *source;
    arguments << host;
    return arguments;
}

}
