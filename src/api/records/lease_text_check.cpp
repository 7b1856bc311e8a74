/*
 * Rejects texts that hold control characters or Unicode line or paragraph separators, throwing
 * JsonFormatException with the field's key, and returns accepted texts unchanged.
 */
#include "api/records/lease_text_check.h"

#include "api/json_format_exception.h"

namespace velmora {

namespace {
bool isControl(QChar c)
{
    // Other_Control covers characters such as newline, carriage return, tab and NUL; U+2028 and
    // U+2029 belong to separator categories, so they are checked by value.
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}
}

QString checkedLeaseText(const QString& key, const QString& text)
{
    for (const QChar c : text) {
        if (isControl(c))
            throw JsonFormatException(QStringLiteral("فیلد «") + key
                                      + QStringLiteral("» نباید شکست خط یا نویسهی کنترلی داشته باشد."));
    }
    return text;
}

QStringList checkedLeaseTexts(const QString& key, const QStringList& texts)
{
    // The first bad text throws; the list is returned only when every text passes, and an empty
    // list passes.
    for (const QString& text : texts)
        checkedLeaseText(key, text);
    return texts;
}

}
