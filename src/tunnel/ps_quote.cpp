#include "tunnel/ps_quote.h"

namespace velmora {

namespace {

// PowerShell ends a single-quoted string at the typographic single quotes too, so each of
// them is doubled like the apostrophe (the escaping PowerShell's own code generation uses).
bool isSingleQuote(QChar c)
{
    switch (c.unicode()) {
    case u'\'':
    case u'\u2018':
    case u'\u2019':
    case u'\u201A':
    case u'\u201B':
        return true;
    default:
        return false;
    }
}

}

QString psEscapeInQuotes(const QString& value)
{
    QString escaped;
    escaped.reserve(value.size() + 2);
    for (const QChar c : value) {
        escaped.append(c);
        if (isSingleQuote(c))
            escaped.append(c);
    }
    return escaped;
}

QString psQuote(const QString& value)
{
    return QLatin1Char('\'') + psEscapeInQuotes(value) + QLatin1Char('\'');
}

}
