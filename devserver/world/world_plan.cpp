/*
 * Builds the development world's plan from the seed JSON. Game networks come from each game's ping
 * targets and allowed IPs, and each game's domains map to the game address of its first network.
 * After the game networks are checked to be IPv4 prefixes, fixed names from "world" are added as
 * /32 networks, and the direct-link conditions are read and range-checked. Any failure returns no
 * plan and writes the reason to `error`, which must not be null.
 */
#include "world_plan.h"

#include "ipv4.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::devserver {

namespace {
// Empty entries are skipped and duplicates dropped, so networks keep the order in which they were
// first seen.
void addNetwork(QStringList& networks, const QString& network)
{
    if (!network.isEmpty() && !networks.contains(network))
        networks.append(network);
}
}

QString WorldPlan::gameAddress(const QString& network)
{
    const auto prefix = ipv4::parsePrefix(network);
    if (!prefix)
        return {};
    return ipv4::text(prefix->second == 32 ? prefix->first : prefix->first + 1);
}

std::optional<WorldPlan> WorldPlan::fromSeed(const QByteArray& seedText, QString* error)
{
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(seedText, &parse);
    if (!document.isObject()) {
        *error = QStringLiteral("the seed is no JSON object: ") + parse.errorString();
        return std::nullopt;
    }
    const QJsonObject seed = document.object();
    WorldPlan plan;
    for (const QJsonValue& gameValue : seed.value(QStringLiteral("games")).toArray()) {
        const QJsonObject game = gameValue.toObject();
        QString firstNetwork;
        for (const QJsonValue& target : game.value(QStringLiteral("pingTargets")).toArray()) {
            const QString network = target.toObject().value(QStringLiteral("network")).toString();
            addNetwork(plan.networks, network);
            if (firstNetwork.isEmpty())
                firstNetwork = network;
        }
        const QJsonObject routes = game.value(QStringLiteral("routes")).toObject();
        for (const QJsonValue& allowed : routes.value(QStringLiteral("allowedIps")).toArray()) {
            // Entries bound to a protocol ("udp:198.51.100.0/28") answer on their prefix.
            const QString network = allowed.toString().section(QLatin1Char(':'), -1);
            addNetwork(plan.networks, network);
            if (firstNetwork.isEmpty())
                firstNetwork = network;
        }
        const QString address = gameAddress(firstNetwork);
        for (const QJsonValue& domain : routes.value(QStringLiteral("domains")).toArray())
            if (!address.isEmpty())
                plan.names.append({domain.toString().remove(QStringLiteral("*.")), address});
    }
    for (const QString& network : plan.networks)
        if (!ipv4::parsePrefix(network)) {
            *error = QStringLiteral("the seed names a network that is no IPv4 prefix: ") + network;
            return std::nullopt;
        }
    const QJsonObject world = seed.value(QStringLiteral("world")).toObject();
    // Game hosts outside their lease's prefixes (opened live by the client) and other names.
    for (const QString& group : {QStringLiteral("gameNames"), QStringLiteral("outsideNames")}) {
        const QJsonObject names = world.value(group).toObject();
        for (auto it = names.begin(); it != names.end(); ++it) {
            if (!ipv4::parse(it.value().toString())) {
                *error = QStringLiteral("world.%1.%2 is no IPv4 address").arg(group, it.key());
                return std::nullopt;
            }
            // Each fixed name also becomes a /32 network, so its address gets a local route and
            // game servers of its own.
            plan.names.append({it.key(), it.value().toString()});
            addNetwork(plan.networks, it.value().toString() + QStringLiteral("/32"));
        }
    }
    const QJsonObject direct = world.value(QStringLiteral("direct")).toObject();
    // Missing fields read as 0, so a seed without "direct" gives a link with no delay, jitter or
    // loss.
    plan.direct.delayMs = direct.value(QStringLiteral("delayMs")).toInt();
    plan.direct.jitterMs = direct.value(QStringLiteral("jitterMs")).toInt();
    plan.direct.lossPercent = direct.value(QStringLiteral("lossPercent")).toDouble();
    if (plan.direct.delayMs < 0 || plan.direct.jitterMs < 0 || plan.direct.lossPercent < 0 || plan.direct.lossPercent > 100) {
        *error = QStringLiteral("world.direct: delay and jitter must not be negative, loss must be 0 to 100");
        return std::nullopt;
    }
    return plan;
}

}
