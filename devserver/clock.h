#pragma once
#include <QDateTime>
#include <functional>

namespace velmora::devserver {

// Where the server reads the time; tests hand in their own.
using Clock = std::function<QDateTime()>;

inline Clock systemClock()
{
    return [] { return QDateTime::currentDateTimeUtc(); };
}

// ISO-8601 in UTC with milliseconds, as every date of the backend is written.
inline QString isoText(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

}
