#pragma once
#include "api_request.h"
#include "api_response.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace velmora::devserver {

// A failure the test surface asked for: on a matching request, answer with the given status
// and body instead of the real answer, and/or hold the answer for a while.
struct FaultRule {
    QString method;          // empty: any method
    QString path;            // exact path, or a prefix when it ends in "*"
    int status = 0;          // 0: the real answer
    std::optional<QByteArray> body;   // raw body sent as it is; none: an error body
    QByteArray contentType;
    int delayMs = 0;
    int remaining = -1;      // how many requests it still applies to; -1: until cleared

    QJsonObject toJson() const;
};

class FaultInjector {
public:
    void add(const FaultRule& rule) { m_rules.append(rule); }
    void clear() { m_rules.clear(); }
    const QList<FaultRule>& rules() const { return m_rules; }

    // The first rule that matches, counted as used. Paths of the control surface never match.
    std::optional<FaultRule> take(const ApiRequest& request);
    // The answer a rule with a status gives.
    static ApiResponse responseFor(const FaultRule& rule);

private:
    static bool matches(const FaultRule& rule, const ApiRequest& request);
    QList<FaultRule> m_rules;
};

}
