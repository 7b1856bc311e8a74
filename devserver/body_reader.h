#pragma once
#include "api_request.h"

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <optional>

namespace velmora::devserver {

// Reads a JSON request body field by field. A body that is not a JSON object fails at once
// with "bad_request"; field problems are collected and `finish` fails with
// "validation_failed" and one Persian message per field.
class BodyReader {
public:
    explicit BodyReader(const ApiRequest& request);

    bool has(const QString& key) const;
    // A string; `missing` is the message when it is absent, null or empty after trimming.
    QString requiredText(const QString& key, const QString& missing);
    // Null or absent: none; a string: the string; anything else: a field error.
    std::optional<QString> optionalText(const QString& key);
    // Null or absent: none; a number with no fraction: the number; anything else: a field error.
    std::optional<qint64> optionalInteger(const QString& key);

    void fail(const QString& key, const QString& message);
    bool hasErrors() const { return !m_errors.isEmpty(); }
    void finish() const;

    const QJsonObject& object() const { return m_object; }

private:
    QJsonObject m_object;
    QMap<QString, QString> m_errors;
};

}
