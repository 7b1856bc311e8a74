#include "app/log_line.h"

namespace velmora {

void logLine(const QLoggingCategory& category, const QString& text)
{
    qCInfo(category).noquote() << text;
}

}
