#pragma once
#include "api/json_format_exception.h"
#include "api/ordered_json.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Readers for the fields of backend answers. Each raises JsonFormatException naming the
// key, the expected kind and the value it found.
namespace velmora::json {

// The value as the error message shows it: a text as it is, anything else as JSON.
QString valueText(const QJsonValue& value);

QString requiredText(const QJsonObject& object, const QString& key);
// Null or absent give none.
std::optional<QString> optionalText(const QJsonObject& object, const QString& key);
bool requiredBool(const QJsonObject& object, const QString& key);
// An integer, a number with a fraction (cut toward zero) or a text holding an integer.
int requiredInt(const QJsonObject& object, const QString& key);
std::optional<int> optionalInt(const QJsonObject& object, const QString& key);
// Any number or a text holding a number.
double requiredNumber(const QJsonObject& object, const QString& key);
std::optional<double> optionalNumber(const QJsonObject& object, const QString& key);
// ISO-8601 text; the instant is held in UTC.
QDateTime requiredDateTime(const QJsonObject& object, const QString& key);
std::optional<QDateTime> optionalDateTime(const QJsonObject& object, const QString& key);
QJsonObject requiredObject(const QJsonObject& object, const QString& key);
// The array of objects under the key ("فهرست", "فهرستی از شیء").
QList<QJsonObject> requiredObjectList(const QJsonObject& object, const QString& key);

// Reads every element of the array under the key with T::fromJson, in order.
template <typename T>
QList<T> recordList(const QJsonObject& object, const QString& key)
{
    QList<T> out;
    for (const QJsonObject& element : requiredObjectList(object, key))
        out.append(T::fromJson(element));
    return out;
}

// Parsing an ISO-8601 text alone; none when it is not one.
std::optional<QDateTime> parseDateTime(const QString& text);

// Writers shared by the records' toJson.
QString dateTimeText(const QDateTime& value);
OrderedJson dateTimeValue(const std::optional<QDateTime>& value);
OrderedJson textValue(const std::optional<QString>& value);
OrderedJson intValue(const std::optional<int>& value);
OrderedJson textListValue(const QStringList& values);

template <typename T>
OrderedJson recordListValue(const QList<T>& records)
{
    OrderedJson out = OrderedJson::array();
    for (const T& record : records)
        out.append(record.toJson());
    return out;
}

}
