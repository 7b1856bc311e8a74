/*
 * Turns a request body into a JSON object once, then lets handlers pull typed fields while errors
 * pile up per key until finish throws them as one validation failure.
 */
#include "body_reader.h"

#include "api_failure.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace velmora::devserver {

BodyReader::BodyReader(const ApiRequest& request)
{
    // An empty or blank body reads as an empty object, so required fields report as missing
    // instead of a bad_request.
    if (request.body.trimmed().isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
    if (error.error != QJsonParseError::NoError)
        throw ApiFailure(400, QStringLiteral("bad_request"), QStringLiteral("بدنهی درخواست JSON درستی نیست."));
    if (!document.isObject())
        throw ApiFailure(400, QStringLiteral("bad_request"), QStringLiteral("بدنهی درخواست باید یک شیء JSON باشد."));
    m_object = document.object();
}

bool BodyReader::has(const QString& key) const
{
    return m_object.contains(key) && !m_object.value(key).isNull();
}

QString BodyReader::requiredText(const QString& key, const QString& missing)
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull()) {
        fail(key, missing);
        return {};
    }
    if (!value.isString()) {
        fail(key, QStringLiteral("باید متن باشد."));
        return {};
    }
    // A blank string is still returned but records the missing message.
    if (value.toString().trimmed().isEmpty())
        fail(key, missing);
    return value.toString();
}

std::optional<QString> BodyReader::optionalText(const QString& key)
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString()) {
        fail(key, QStringLiteral("باید متن باشد."));
        return std::nullopt;
    }
    return value.toString();
}

std::optional<qint64> BodyReader::optionalInteger(const QString& key)
{
    const QJsonValue value = m_object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // A non-number gives NaN here and is rejected below; the 1e15 bound keeps the value exactly
    // representable, e.g. 3.0 gives 3 and 2.5 fails.
    const double number = value.toDouble(std::nan(""));
    if (!value.isDouble() || !std::isfinite(number) || number != std::trunc(number) || std::fabs(number) > 1e15) {
        fail(key, QStringLiteral("باید عدد صحیح باشد."));
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

void BodyReader::fail(const QString& key, const QString& message)
{
    // The first message for a key wins, so later checks cannot overwrite an earlier one.
    if (!m_errors.contains(key))
        m_errors.insert(key, message);
}

void BodyReader::finish() const
{
    if (!m_errors.isEmpty())
        throw ApiFailure::validation(m_errors);
}

}
