/*
 * Converts a console's tunnel address allocation from and to JSON, and formats it as a one-line
 * text.
 */
#include "api/records/console_allocation.h"

#include "api/json_readers.h"

namespace velmora {

ConsoleAllocation ConsoleAllocation::fromJson(const QJsonObject& json)
{
    ConsoleAllocation a;
    a.address = json::requiredText(json, QStringLiteral("address"));
    // requiredInt also accepts a number with a fraction, cut toward zero, or a text holding an
    // integer, so 24, 24.0 and "24" all give 24.
    a.prefixLength = json::requiredInt(json, QStringLiteral("prefixLength"));
    a.gateway = json::requiredText(json, QStringLiteral("gateway"));
    a.dns = json::requiredText(json, QStringLiteral("dns"));
    return a;
}

OrderedJson ConsoleAllocation::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("address"), address);
    out.insert(QStringLiteral("prefixLength"), prefixLength);
    out.insert(QStringLiteral("gateway"), gateway);
    out.insert(QStringLiteral("dns"), dns);
    return out;
}

QString ConsoleAllocation::text() const
{
    // The four values are substituted in one pass by the multi-argument arg, so a "%1" inside an
    // address is not replaced again.
    return QStringLiteral("{address: %1, prefixLength: %2, gateway: %3, dns: %4}")
        .arg(address, QString::number(prefixLength), gateway, dns);
}

}
