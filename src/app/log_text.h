#pragma once
#include <QString>

namespace velmora {

// The text with line breaks and other control characters written as escapes ("\n",
// "\u001b"), so that no value from outside can start a line of its own in a log. logLine
// and the connection log pass every text through it.
QString oneLogLine(const QString& text);

// Passes every debug message of the process through oneLogLine, whoever writes it.
void keepLogMessagesToOneLine();

}
