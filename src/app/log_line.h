#pragma once
#include <QLoggingCategory>
#include <QString>

namespace velmora {

// One line of debug output. A plain function, because the logging macros cannot be used
// inside coroutine bodies with this compiler (they expand __func__).
void logLine(const QLoggingCategory& category, const QString& text);

}
