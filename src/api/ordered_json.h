#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <utility>
#include <vector>

namespace velmora {

// A JSON value whose objects keep their keys in insertion order. QJsonObject sorts its
// keys; records are written with the backend's key order (caches, request bodies).
class OrderedJson
{
public:
    enum class Kind { null, boolean, integer, number, text, array, object };

    OrderedJson() = default; // null
    OrderedJson(std::nullptr_t) {}
    OrderedJson(bool value);
    OrderedJson(int value);
    OrderedJson(qint64 value);
    OrderedJson(double value);
    OrderedJson(const QString& value);
    OrderedJson(const char* utf8);

    static OrderedJson object();
    static OrderedJson array();
    // Objects take the keys in the order QJsonObject gives them.
    static OrderedJson fromJsonValue(const QJsonValue& value);

    // Adds a key to an object (replacing an existing key in place) / an element to an array.
    OrderedJson& insert(const QString& key, OrderedJson value);
    OrderedJson& append(OrderedJson value);

    Kind kind() const { return m_kind; }
    bool isObject() const { return m_kind == Kind::object; }
    QStringList keys() const;
    const OrderedJson* find(const QString& key) const;
    const std::vector<OrderedJson>& elements() const { return m_elements; }

    // Compact JSON text with the keys in their order.
    QByteArray toJson() const;
    QJsonValue toJsonValue() const;
    QJsonObject toJsonObject() const; // empty unless this is an object

private:
    void writeTo(QByteArray& out) const;

    Kind m_kind = Kind::null;
    bool m_bool = false;
    qint64 m_integer = 0;
    double m_number = 0;
    QString m_text;
    std::vector<OrderedJson> m_elements;                   // array
    std::vector<std::pair<QString, OrderedJson>> m_members; // object
};

}
