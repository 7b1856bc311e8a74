#include "platform/ping_arguments.h"

namespace velmora::platform {

// iputils: -c count, -W wait in whole seconds (rounded up, at least 1), -I source.
QStringList pingArguments(int count, std::chrono::milliseconds wait, const std::optional<QString>& source,
                          const QString& host)
{
    const auto seconds = std::max<qint64>(1, (wait.count() + 999) / 1000);
    QStringList arguments{QStringLiteral("-c"), QString::number(count), QStringLiteral("-W"), QString::number(seconds)};
    if (source)
        arguments << QStringLiteral("-I") << *source;
    arguments << host;
    return arguments;
}

}
