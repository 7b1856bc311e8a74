#pragma once
#include <QLoggingCategory>
#include <QString>

namespace velmora {

// One line of debug output in the given category: what the rest of the code calls "log".
// The text is kept to one line (see oneLogLine).
void logLine(const QLoggingCategory& category, const QString& text);

// The text with line breaks and other control characters written as escapes ("\n",
// "\u001b"), so that no value from outside can start a line of its own in a log.
QString oneLogLine(const QString& text);

// Passes every debug message of the process through oneLogLine, whoever writes it.
void keepLogMessagesToOneLine();

}
