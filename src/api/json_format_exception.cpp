/*
 * Builds the format error raised by the record readers, composing field-level messages from the
 * key, the expected kind and the value's text.
 */
#include "api/json_format_exception.h"

namespace velmora {

// m_what can be built from text() in the initialiser list because m_message is declared, and so
// initialised, before it.
JsonFormatException::JsonFormatException(QString message)
    : m_message(std::move(message)), m_what(text().toUtf8())
{
}

JsonFormatException::JsonFormatException(const QString& key, const QString& kind, const QString& valueText)
    : JsonFormatException(QStringLiteral("فیلد «") + key + QStringLiteral("» باید ") + kind
                          + QStringLiteral(" باشد، نه «") + valueText + QStringLiteral("»"))
{
}

QString JsonFormatException::text() const
{
    return QStringLiteral("JsonFormatException: ") + m_message;
}

}
