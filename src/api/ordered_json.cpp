/*
 * Holds a JSON tree whose object members keep their insertion order, built by hand through
 * object() or array() with insert and append, or read from a QJsonValue by fromJsonValue. toJson
 * walks the tree recursively into compact text and hands only scalar escaping and number
 * formatting to Qt. toJsonValue and toJsonObject convert back to Qt's types, where key order is
 * lost because QJsonObject sorts its keys. Whole numbers and fractional numbers are kept as
 * separate kinds so that whole numbers are written without a fraction.
 */
#include "api/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace velmora {

namespace {
// Qt's writer does the escaping and number formatting; only the key order is ours.
QByteArray scalarText(const QJsonValue& value)
{
    // Qt writes only arrays or objects as a document, so the scalar is wrapped in a one-element
    // array and the compact "[x]" is cut to x by dropping its first and last byte; for example 1.5
    // becomes "[1.5]" and then "1.5".
    QJsonArray holder;
    holder.append(value);
    const QByteArray text = QJsonDocument(holder).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}
}

OrderedJson::OrderedJson(bool value) : m_kind(Kind::boolean), m_bool(value) {}
OrderedJson::OrderedJson(int value) : m_kind(Kind::integer), m_integer(value) {}
OrderedJson::OrderedJson(qint64 value) : m_kind(Kind::integer), m_integer(value) {}
OrderedJson::OrderedJson(double value) : m_kind(Kind::number), m_number(value) {}
OrderedJson::OrderedJson(const QString& value) : m_kind(Kind::text), m_text(value) {}
OrderedJson::OrderedJson(const char* utf8) : m_kind(Kind::text), m_text(QString::fromUtf8(utf8)) {}

OrderedJson OrderedJson::object()
{
    OrderedJson value;
    value.m_kind = Kind::object;
    return value;
}

OrderedJson OrderedJson::array()
{
    OrderedJson value;
    value.m_kind = Kind::array;
    return value;
}

OrderedJson OrderedJson::fromJsonValue(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return OrderedJson(value.toBool());
    case QJsonValue::Double: {
        const double d = value.toDouble();
        const auto asInteger = static_cast<qint64>(d);
        // QJsonValue holds every number as a double; a value equal to its truncation within ±2^53,
        // where doubles hold every integer exactly, becomes the integer kind, so 3.0 is written as
        // 3 while 3.5 stays a number.
        if (d >= -9007199254740992.0 && d <= 9007199254740992.0 && static_cast<double>(asInteger) == d)
            return OrderedJson(asInteger);
        return OrderedJson(d);
    }
    case QJsonValue::String:
        return OrderedJson(value.toString());
    case QJsonValue::Array: {
        OrderedJson out = array();
        for (const QJsonValue& element : value.toArray())
            out.append(fromJsonValue(element));
        return out;
    }
    case QJsonValue::Object: {
        OrderedJson out = object();
        const QJsonObject source = value.toObject();
        // Keys arrive in QJsonObject's sorted order, so an object read here is written back
        // sorted, not in the order of the text it was parsed from.
        for (auto it = source.begin(); it != source.end(); ++it)
            out.insert(it.key(), fromJsonValue(it.value()));
        return out;
    }
    default:
        // Null and undefined both fall through to the default-constructed null kind.
        return {};
    }
}

OrderedJson& OrderedJson::insert(const QString& key, OrderedJson value)
{
    Q_ASSERT(m_kind == Kind::object);
    // The linear search keeps positions stable: inserting "a", "b", then "a" again replaces the
    // first value and still writes {"a":…,"b":…}.
    for (auto& member : m_members) {
        if (member.first == key) {
            member.second = std::move(value);
            return *this;
        }
    }
    m_members.emplace_back(key, std::move(value));
    return *this;
}

OrderedJson& OrderedJson::append(OrderedJson value)
{
    Q_ASSERT(m_kind == Kind::array);
    m_elements.push_back(std::move(value));
    return *this;
}

QStringList OrderedJson::keys() const
{
    QStringList out;
    for (const auto& member : m_members)
        out.append(member.first);
    return out;
}

// The pointer refers into m_members and is valid only until a later insert reallocates the vector
// or the object is destroyed.
const OrderedJson* OrderedJson::find(const QString& key) const
{
    for (const auto& member : m_members) {
        if (member.first == key)
            return &member.second;
    }
    return nullptr;
}

QByteArray OrderedJson::toJson() const
{
    QByteArray out;
    writeTo(out);
    return out;
}

void OrderedJson::writeTo(QByteArray& out) const
{
    switch (m_kind) {
    case Kind::null:
        out += "null";
        break;
    case Kind::boolean:
        out += m_bool ? "true" : "false";
        break;
    case Kind::integer:
        // Integers are printed directly rather than through a double, so every digit of a qint64
        // is kept.
        out += QByteArray::number(m_integer);
        break;
    case Kind::number:
        out += scalarText(QJsonValue(m_number));
        break;
    case Kind::text:
        out += scalarText(QJsonValue(m_text));
        break;
    case Kind::array: {
        out += '[';
        bool first = true;
        for (const OrderedJson& element : m_elements) {
            if (!first)
                out += ',';
            first = false;
            element.writeTo(out);
        }
        out += ']';
        break;
    }
    case Kind::object: {
        out += '{';
        bool first = true;
        // Members are written in m_members order, which is the insertion order, and each key is
        // escaped the same way as a text value.
        for (const auto& [key, value] : m_members) {
            if (!first)
                out += ',';
            first = false;
            out += scalarText(QJsonValue(key));
            out += ':';
            value.writeTo(out);
        }
        out += '}';
        break;
    }
    }
}

QJsonValue OrderedJson::toJsonValue() const
{
    switch (m_kind) {
    case Kind::null:
        return QJsonValue(QJsonValue::Null);
    case Kind::boolean:
        return m_bool;
    case Kind::integer:
        return m_integer;
    case Kind::number:
        return m_number;
    case Kind::text:
        return m_text;
    case Kind::array: {
        QJsonArray out;
        for (const OrderedJson& element : m_elements)
            out.append(element.toJsonValue());
        return out;
    }
    case Kind::object:
        return toJsonObject();
    }
    return {};
}

QJsonObject OrderedJson::toJsonObject() const
{
    QJsonObject out;
    // An object's members are re-sorted by QJsonObject here; any other kind has no members and
    // gives an empty object.
    for (const auto& [key, value] : m_members)
        out.insert(key, value.toJsonValue());
    return out;
}

}
