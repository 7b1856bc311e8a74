/*
 * Reads the seed file into one JSON object and gives typed, checked access to its keys. The
 * getters treat a missing or null key as absent and return their fallback, but go through fail,
 * which throws SeedError, when a value has the wrong type. Nested readers from objects and child
 * extend the context and share the same now, so error paths name the exact element and relative
 * dates agree.
 */
#include "seed_reader.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

namespace velmora::devserver {

QJsonObject SeedReader::loadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SeedError(QStringLiteral("cannot read the seed file %1: %2").arg(path, file.errorString()));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw SeedError(QStringLiteral("%1 is not valid JSON at offset %2: %3")
                            .arg(path).arg(error.offset).arg(error.errorString()));
    if (!document.isObject())
        throw SeedError(QStringLiteral("%1 must hold one JSON object").arg(path));
    return document.object();
}

bool SeedReader::has(const QString& key) const
{
    // A null value counts as absent, so "key": null takes the fallback.
    return m_object.contains(key) && !m_object.value(key).isNull();
}

void SeedReader::fail(const QString& key, const QString& problem) const
{
    throw SeedError(QStringLiteral("seed %1.%2: %3").arg(m_context, key, problem));
}

QString SeedReader::text(const QString& key) const
{
    const QJsonValue value = m_object.value(key);
    // Missing, null, non-text and empty text all fail here; there is no fallback.
    if (!value.isString() || value.toString().isEmpty())
        fail(key, QStringLiteral("a non-empty text is required"));
    return value.toString();
}

QString SeedReader::textOr(const QString& key, const QString& fallback) const
{
    if (!has(key))
        return fallback;
    if (!m_object.value(key).isString())
        fail(key, QStringLiteral("must be a text"));
    return m_object.value(key).toString();
}

int SeedReader::integerOr(const QString& key, int fallback) const
{
    if (!has(key))
        return fallback;
    const QJsonValue value = m_object.value(key);
    // A number with no fractional part passes: 3.0 is accepted, 3.5 fails.
    if (!value.isDouble() || value.toDouble() != std::trunc(value.toDouble()))
        fail(key, QStringLiteral("must be a whole number"));
    return value.toInt();
}

double SeedReader::numberOr(const QString& key, double fallback) const
{
    if (!has(key))
        return fallback;
    if (!m_object.value(key).isDouble())
        fail(key, QStringLiteral("must be a number"));
    return m_object.value(key).toDouble();
}

bool SeedReader::flagOr(const QString& key, bool fallback) const
{
    if (!has(key))
        return fallback;
    if (!m_object.value(key).isBool())
        fail(key, QStringLiteral("must be true or false"));
    return m_object.value(key).toBool();
}

QStringList SeedReader::textList(const QString& key) const
{
    if (!has(key))
        return {};
    if (!m_object.value(key).isArray())
        fail(key, QStringLiteral("must be a list of texts"));
    QStringList out;
    // One non-text element fails the whole list.
    for (const QJsonValue& value : m_object.value(key).toArray()) {
        if (!value.isString())
            fail(key, QStringLiteral("must be a list of texts"));
        out.append(value.toString());
    }
    return out;
}

QList<SeedReader> SeedReader::objects(const QString& key) const
{
    if (!has(key))
        return {};
    if (!m_object.value(key).isArray())
        fail(key, QStringLiteral("must be a list of objects"));
    QList<SeedReader> out;
    const QJsonArray array = m_object.value(key).toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array[i].isObject())
            fail(key, QStringLiteral("element %1 is not an object").arg(i));
        // For key "games" the element at index 3 gets context "<this context>.games[3]".
        out.append(SeedReader(array[i].toObject(), QStringLiteral("%1.%2[%3]").arg(m_context, key).arg(i), m_now));
    }
    return out;
}

SeedReader SeedReader::child(const QString& key) const
{
    // A missing or null child gives a reader over an empty object, so its optional getters return
    // fallbacks and text fails with the child's context.
    if (has(key) && !m_object.value(key).isObject())
        fail(key, QStringLiteral("must be an object"));
    return SeedReader(m_object.value(key).toObject(), m_context + QLatin1Char('.') + key, m_now);
}

QDateTime SeedReader::daysAgo(const QString& key, double fallback) const
{
    const double days = numberOr(key, fallback);
    // Days become milliseconds, rounded: 1.5 days is 129600000 ms before now.
    return m_now.addMSecs(-static_cast<qint64>(std::llround(days * 86400000.0)));
}

QDateTime SeedReader::daysAhead(const QString& key, double fallback) const
{
    const double days = numberOr(key, fallback);
    return m_now.addMSecs(static_cast<qint64>(std::llround(days * 86400000.0)));
}

}
