/*
 * Builds the SupportSources the app uses. Each backend callable looks up the root's support client
 * through supportOf at the moment of the call, and throws ApiError when the root is gone or no
 * client exists. The log tail and window activity are set even without a root. Without one, the
 * backend callables stay empty and available stays false, so the panel's checks skip all requests.
 */
#include "ui/support/support_sources.h"

#include "api/api_error.h"
#include "api/support_api.h"
#include "app/app_root.h"
#include "app/window_activity.h"
#include "tunnel/connection_log.h"

#include <QPointer>

namespace velmora {

namespace {
// The message a call gets when the login ended while the panel was still shown.
[[noreturn]] void raiseSignedOut()
{
    throw ApiError(QStringLiteral("unauthorized"), QStringLiteral("وارد نشدهای."));
}

SupportApi* supportOf(const QPointer<AppRoot>& root)
{
    // A destroyed root and a missing client both end in the same signed-out error.
    SupportApi* api = root ? root->services().support.get() : nullptr;
    if (!api)
        raiseSignedOut();
    return api;
}
}

SupportSources SupportSources::fromRoot(AppRoot* root)
{
    SupportSources sources;
    sources.readLogTail = [] { return ConnectionLog::instance().readTail(); };
    sources.activity = &WindowActivity::instance();
    // With no root, every backend callable is empty; SupportPanel tests for that before each call.
    if (!root)
        return sources;
    // A QPointer, so a root destroyed later gives the signed-out error instead of a dangling
    // pointer.
    QPointer<AppRoot> guard(root);
    // Read once here, while the callables below check again at every call.
    sources.available = root->services().support != nullptr;
    sources.baseUrl = root->baseUrl();
    sources.listTickets = [guard]() -> QCoro::Task<TicketList> {
        co_return co_await supportOf(guard)->listTickets();
    };
    sources.getThread = [guard](QString id) -> QCoro::Task<TicketThread> {
        co_return co_await supportOf(guard)->getThread(std::move(id));
    };
    sources.waitThread = [guard](QString id, QString since) -> QCoro::Task<std::optional<TicketThread>> {
        co_return co_await supportOf(guard)->waitThread(std::move(id), std::move(since));
    };
    sources.createTicket = [guard](NewTicket ticket) -> QCoro::Task<TicketThread> {
        co_return co_await supportOf(guard)->createTicket(std::move(ticket));
    };
    sources.postMessage = [guard](QString id, QString body) -> QCoro::Task<TicketThread> {
        co_return co_await supportOf(guard)->postMessage(std::move(id), std::move(body));
    };
    sources.uploadImage = [guard](QString id, QByteArray bytes, QString type) -> QCoro::Task<TicketThread> {
        co_return co_await supportOf(guard)->uploadImage(std::move(id), std::move(bytes), std::move(type));
    };
    return sources;
}

}
