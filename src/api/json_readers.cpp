/*
 * Reads typed fields out of backend JSON objects and writes optional values back as OrderedJson.
 * Each required reader checks the value's JSON type or form and throws JsonFormatException naming
 * the key, the expected kind and the offending value as rendered by valueText. Each optional
 * reader first maps a missing or null value to none and otherwise defers to the required reader,
 * so a present but malformed value still throws. Integers and numbers are also accepted as
 * strings, and dates are ISO-8601 normalised to UTC.
 */
#include "api/json_readers.h"

#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace velmora::json {

namespace {
// The kind labels placed inside the error message, one for each kind of reader.
const QString kText = QStringLiteral("رشته");
const QString kOptionalText = QStringLiteral("رشته یا خالی");
const QString kBool = QStringLiteral("بله/خیر");
const QString kInteger = QStringLiteral("عدد صحیح");
const QString kNumber = QStringLiteral("عدد");
const QString kDate = QStringLiteral("تاریخ ISO-8601");
const QString kObject = QStringLiteral("شیء");
const QString kList = QStringLiteral("فهرست");
const QString kObjectList = QStringLiteral("فهرستی از شیء");

[[noreturn]] void fail(const QString& key, const QString& kind, const QJsonValue& value)
{
    throw JsonFormatException(key, kind, valueText(value));
}

// A missing key yields Undefined from QJsonObject::value, so absence and an explicit null both
// count as none.
bool isNone(const QJsonValue& value)
{
    return value.isNull() || value.isUndefined();
}

std::optional<int> integerFrom(const QJsonValue& value)
{
    if (value.isDouble()) {
        // Fractions are cut toward zero, e.g. 2.9 gives 2 and -2.9 gives -2; values outside int
        // range, infinities and NaN all give none.
        const double cut = std::trunc(value.toDouble());
        if (!std::isfinite(cut) || cut < std::numeric_limits<int>::min() || cut > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(cut);
    }
    if (value.isString()) {
        bool ok = false;
        // A string integer may be padded with whitespace, e.g. " 42 " gives 42, but "4.2" fails
        // the base-10 parse and gives none.
        const qlonglong parsed = value.toString().trimmed().toLongLong(&ok, 10);
        if (!ok || parsed < std::numeric_limits<int>::min() || parsed > std::numeric_limits<int>::max())
            return std::nullopt;
        return static_cast<int>(parsed);
    }
    return std::nullopt;
}

std::optional<double> numberFrom(const QJsonValue& value)
{
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        // A numeric string is accepted only when it parses to a finite value.
        const double parsed = value.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(parsed))
            return parsed;
    }
    return std::nullopt;
}
}

QString valueText(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Whole values below 1e15 print without a decimal point, e.g. 42.0 as 42; other values use
        // 17 significant digits so the shown number round-trips.
        if (std::trunc(d) == d && std::abs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return {};
}

QString requiredText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        fail(key, kText, value);
    return value.toString();
}

std::optional<QString> optionalText(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (isNone(value))
        return std::nullopt;
    if (!value.isString())
        fail(key, kOptionalText, value);
    return value.toString();
}

bool requiredBool(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    // Only a JSON true or false passes; the string "true" or the number 1 is refused.
    if (!value.isBool())
        fail(key, kBool, value);
    return value.toBool();
}

int requiredInt(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    const auto parsed = integerFrom(value);
    if (!parsed)
        fail(key, kInteger, value);
    return *parsed;
}

std::optional<int> optionalInt(const QJsonObject& object, const QString& key)
{
    if (isNone(object.value(key)))
        return std::nullopt;
    return requiredInt(object, key);
}

double requiredNumber(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    const auto parsed = numberFrom(value);
    if (!parsed)
        fail(key, kNumber, value);
    return *parsed;
}

std::optional<double> optionalNumber(const QJsonObject& object, const QString& key)
{
    if (isNone(object.value(key)))
        return std::nullopt;
    return requiredNumber(object, key);
}

std::optional<QDateTime> parseDateTime(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Anything shorter than a full date (yyyy-MM-dd, ten characters) is refused before parsing.
    if (trimmed.size() < 10)
        return std::nullopt;
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return std::nullopt;
    // A text without an offset is taken as UTC: the backend writes UTC, and the result
    // must not depend on the machine's zone.
    if (parsed.timeSpec() == Qt::LocalTime)
        parsed = QDateTime(parsed.date(), parsed.time(), Qt::UTC);
    // A text that carries an offset is converted, e.g. 12:00+03:30 becomes 08:30 UTC.
    return parsed.toUTC();
}

QDateTime requiredDateTime(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isString()) {
        if (const auto parsed = parseDateTime(value.toString()))
            return *parsed;
    }
    // Reached for a non-string or an unparsable date; fail never returns.
    fail(key, kDate, value);
}

std::optional<QDateTime> optionalDateTime(const QJsonObject& object, const QString& key)
{
    if (isNone(object.value(key)))
        return std::nullopt;
    return requiredDateTime(object, key);
}

QJsonObject requiredObject(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isObject())
        fail(key, kObject, value);
    return value.toObject();
}

QList<QJsonObject> requiredObjectList(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (!value.isArray())
        fail(key, kList, value);
    QList<QJsonObject> out;
    const QJsonArray array = value.toArray();
    for (const QJsonValue& element : array) {
        // One non-object element rejects the whole list, and the message shows the entire array,
        // not just that element.
        if (!element.isObject())
            fail(key, kObjectList, value);
        out.append(element.toObject());
    }
    return out;
}

QString dateTimeText(const QDateTime& value)
{
    // Written in UTC with milliseconds and a Z suffix, the same form that parseDateTime reads
    // back.
    return value.toUTC().toString(Qt::ISODateWithMs);
}

// An empty optional becomes a default-constructed OrderedJson, as in the text and int writers
// below.
OrderedJson dateTimeValue(const std::optional<QDateTime>& value)
{
    return value ? OrderedJson(dateTimeText(*value)) : OrderedJson();
}

OrderedJson textValue(const std::optional<QString>& value)
{
    return value ? OrderedJson(*value) : OrderedJson();
}

OrderedJson intValue(const std::optional<int>& value)
{
    return value ? OrderedJson(*value) : OrderedJson();
}

OrderedJson textListValue(const QStringList& values)
{
    // Starting from an array means an empty list still writes an array, not a default value.
    OrderedJson out = OrderedJson::array();
    for (const QString& value : values)
        out.append(value);
    return out;
}

}
