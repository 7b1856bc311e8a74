/*
 * Keeps an ordered list of test faults and decides which one applies to a request. take walks the
 * rules in the order they were added and consumes one use of the first that matches. responseFor
 * turns a rule that has a status into the answer sent instead of the router's.
 */
#include "fault_injector.h"

namespace velmora::devserver {

QJsonObject FaultRule::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("method"), method);
    object.insert(QStringLiteral("path"), path);
    object.insert(QStringLiteral("status"), status);
    if (body)
        object.insert(QStringLiteral("body"), QString::fromUtf8(*body));
    object.insert(QStringLiteral("delayMs"), delayMs);
    object.insert(QStringLiteral("times"), remaining);
    return object;
}

bool FaultInjector::matches(const FaultRule& rule, const ApiRequest& request)
{
    if (request.path.startsWith(QLatin1String("/__dev/")))
        return false;
    if (!rule.method.isEmpty() && rule.method.compare(request.method, Qt::CaseInsensitive) != 0)
        return false;
    if (rule.path.endsWith(QLatin1Char('*')))
        return request.path.startsWith(rule.path.chopped(1));
    return request.path == rule.path;
}

std::optional<FaultRule> FaultInjector::take(const ApiRequest& request)
{
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        if (!matches(m_rules[i], request))
            continue;
        // Copied before the count goes down, so the caller still gets the rule when this use
        // removes it. A rule with times 2 answers twice and is then gone, while -1 never counts
        // down.
        FaultRule rule = m_rules[i];
        if (m_rules[i].remaining > 0 && --m_rules[i].remaining == 0)
            m_rules.removeAt(i);
        return rule;
    }
    return std::nullopt;
}

ApiResponse FaultInjector::responseFor(const FaultRule& rule)
{
    if (rule.body) {
        const QByteArray type = rule.contentType.isEmpty() ? QByteArray("application/json; charset=utf-8")
                                                           : rule.contentType;
        return ApiResponse::raw(rule.status, type, *rule.body);
    }
    return ApiResponse::error(rule.status, QStringLiteral("injected_failure"),
                              QStringLiteral("خطای ساختگی برای آزمایش."));
}

}
