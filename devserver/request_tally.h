#pragma once
#include "api_request.h"

#include <QJsonObject>
#include <QString>
#include <map>

namespace velmora::devserver {

// How many requests arrived for each method and path, so a test can tell that the client
// did (or did not) make a call. Control-surface requests are not counted; the number of
// distinct keys is capped so odd paths cannot grow it without bound.
class RequestTally {
public:
    static constexpr std::size_t maxKeys = 10000;

    void count(const ApiRequest& request);
    void clear() { m_counts.clear(); }
    // {"METHOD /path": count, …}
    QJsonObject toJson() const;

private:
    std::map<QString, int> m_counts;
};

}
