#pragma once
#include <QString>

namespace velmora {

// The value as a PowerShell single-quoted literal. The only way a value from outside
// enters a generated script.
QString psQuote(const QString& value);

// The value's apostrophes doubled, for a script that writes the surrounding quotes itself.
QString psEscapeInQuotes(const QString& value);

}
