/*
 * Turns the route listing script's JSON into DefaultRouteCandidate values and picks the route to
 * pin. fromObject maps the keys of one object, listFromOutput handles the whole output, and
 * chooseForPin filters and sorts.
 */
#include "routing/default_route_candidate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>
#include <algorithm>

namespace velmora {

namespace {

DefaultRouteCandidate fromObject(const QJsonObject& object)
{
    // Going through QVariant turns number values into text as well, where QJsonValue::toString
    // would give empty text. A missing key gives empty text.
    const auto text = [&object](const char* key) { return object.value(QLatin1String(key)).toVariant().toString(); };
    // A missing or non-numeric value reads as 0.
    const auto integer = [&object](const char* key) { return object.value(QLatin1String(key)).toInt(0); };
    const auto flag = [&object](const char* key) {
        const QJsonValue value = object.value(QLatin1String(key));
        // Only a JSON true counts; a string such as "True" reads as false.
        return value.isBool() && value.toBool();
    };
    DefaultRouteCandidate candidate;
    candidate.ifIndex = integer("If");
    candidate.nextHop = text("Hop");
    candidate.metric = integer("Metric");
    candidate.alias = text("Alias");
    candidate.hardware = flag("Hardware");
    candidate.up = flag("Up");
    return candidate;
}

}

QList<DefaultRouteCandidate> DefaultRouteCandidate::listFromOutput(const CommandResult& result)
{
    const QByteArray text = result.output.trimmed().toUtf8();
    if (result.exitCode != 0 || text.isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return {};
    QList<DefaultRouteCandidate> candidates;
    // A single route arrives as a bare object. In an array, elements that are not objects are
    // skipped.
    if (document.isObject()) {
        candidates.append(fromObject(document.object()));
        return candidates;
    }
    for (const QJsonValue& element : document.array()) {
        if (element.isObject())
            candidates.append(fromObject(element.toObject()));
    }
    return candidates;
}

std::optional<DefaultRouteCandidate> DefaultRouteCandidate::chooseForPin(const QList<DefaultRouteCandidate>& candidates)
{
    QList<DefaultRouteCandidate> connected;
    for (const DefaultRouteCandidate& candidate : candidates)
        if (candidate.up)
            connected.append(candidate);
    // Example: A is up, not hardware, metric 5; B is up, hardware, metric 25; C is down, hardware,
    // metric 1. C drops for not being up, and A drops because B is hardware, so B wins despite its
    // higher metric.
    const bool anyHardware = std::any_of(connected.cbegin(), connected.cend(),
                                         [](const DefaultRouteCandidate& c) { return c.hardware; });
    if (anyHardware)
        connected.removeIf([](const DefaultRouteCandidate& c) { return !c.hardware; });
    std::stable_sort(connected.begin(), connected.end(),
                     [](const DefaultRouteCandidate& x, const DefaultRouteCandidate& y) { return x.metric < y.metric; });
    if (connected.isEmpty())
        return std::nullopt;
    return connected.first();
}

}
