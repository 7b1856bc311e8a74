#pragma once
#include "api_request.h"
#include "api_response.h"
#include "pending_reply.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <variant>

namespace velmora::devserver {

// An answer now, or one that a handler completes later.
using Reply = std::variant<ApiResponse, std::shared_ptr<PendingReply>>;
// The path segments that stood where the pattern has "{}", percent-decoded, in order.
using RouteParams = QStringList;
using RouteHandler = std::function<Reply(const ApiRequest&, const RouteParams&)>;

// Maps method and path to a handler. Patterns are paths whose segments are literal or "{}"
// (one whole segment); a last segment "**" takes the rest of the path (one or more segments,
// each decoded, joined by "/"). An unknown path answers "not_found"; a known path with another
// method answers 405 with an Allow header.
class Router {
public:
    void add(const QString& method, const QString& pattern, RouteHandler handler);
    Reply dispatch(const ApiRequest& request) const;

private:
    struct Route {
        QString method;
        QStringList segments;
        RouteHandler handler;
    };
    static bool matches(const Route& route, const QStringList& segments, RouteParams* params);

    std::vector<Route> m_routes;
};

}
