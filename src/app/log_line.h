#pragma once
#include <QLoggingCategory>
#include <QString>

namespace velmora {

// One line of debug output in the given category: what the rest of the code calls "log".
void logLine(const QLoggingCategory& category, const QString& text);

}
