/*
 * Re-registers the console's address after a reconnect and carries the running direct session onto
 * it. The allocation request is retried only on a network_unreachable ApiError, up to kRequests
 * tries with retryWait between them. The adapter is set up again when the health check asks for
 * it, and the name-server listener is checked again. Before each write the current session is
 * compared with the one it started from, so a stop or a replacement during any wait wins. Success
 * stores the new allocation (marked dns when the listener failed); any exception marks the kept
 * session attach.
 */
#include "sharing/direct_reattach.h"

#include "api/api_error.h"
#include "app/task_group.h"
#include "sharing/console_name_server.h"
#include "sharing/console_settings.h"
#include "sharing/routed_direct_sharing.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"

#include <QCoroTimer>
#include <QJsonObject>

namespace velmora {

namespace {
constexpr int kRequests = 3;

// Built outside the coroutine: this compiler mis-builds braced lists inside them.
QJsonObject addressEntry(const QString& address)
{
    QJsonObject object;
    object.insert(QStringLiteral("address"), address);
    return object;
}

// The session arrives by value, so the caller's copy stays as it was and can still be compared
// with values.currentDirect().
DirectSession replaced(DirectSession session, const ConsoleAllocation& allocation, std::optional<RoutedProblem> problem)
{
    session.allocation = allocation;
    session.problem = problem;
    return session;
}

// The published sharing follows the console's new address.
void followAddress(SharingValues& values, const ConsoleAllocation& allocation)
{
    // Only a state recorded as direct is rewritten; with another method, or with nothing recorded,
    // the published sharing is left alone.
    std::optional<SharingState> state = values.currentSharing();
    if (!state || !state->direct)
        return;
    state->settings = ConsoleSettings::directValues(allocation);
    values.setCurrentSharing(state);
}
}

QCoro::Task<> reattachDirect(std::shared_ptr<DirectSharing> direct, DirectServices services,
                             SharingInputs::AllocationRequest request, std::shared_ptr<ConsoleNameServer> server,
                             std::chrono::milliseconds retryWait)
{
    SharingValues& values = services.values;
    const auto log = [&services](const QString& text) {
        if (services.connectionLog)
            services.connectionLog(QStringLiteral("اشتراک مستقیم — ") + text);
    };
    // 1.
    const std::optional<DirectSession> started = values.currentDirect();
    if (!started)
        co_return;
    const DirectSession session = *started;
    QString failure;
    try {
        // 2. Only an unreachable backend is asked again.
        std::optional<ConsoleAllocation> next;
        // With kRequests at 3: a first and second network_unreachable each sleep retryWait and try
        // again, and a third is rethrown; any other ApiError is rethrown on the first try.
        for (int made = 1; !next; ++made) {
            bool again = false;
            try {
                next = co_await request(session.allocation.address);
            } catch (const ApiError& error) {
                if (error.code != QLatin1String("network_unreachable") || made >= kRequests)
                    throw;
                again = true;
            }
            // The sleep sits outside the catch because co_await cannot appear inside a handler.
            if (again)
                co_await QCoro::sleepFor(retryWait);
        }
        // 3.
        if (values.currentDirect() != session)
            co_return;
        // Only reached when the session is still the one this run started from; after a stop or
        // another reattach, nothing is touched.
        const RoutedHealth health = co_await direct->checkHealth(session.adapter);
        if (health == RoutedHealth::needsEnable)
            co_await direct->setUp(session.adapter, *next);
        bool listening = false;
        if (server)
            listening = co_await direct->ensureDirectListener(server);
        // Checked again because setUp and the listener check also suspended, and a stop may have
        // come in the meantime.
        if (values.currentDirect() != session)
            co_return;
        const bool changed = next->address != session.allocation.address;
        if (changed)
            services.file.update(addressEntry(next->address));
        // On success the problem is cleared unless the listener failed, so an earlier attach or
        // dns mark goes away.
        values.setCurrentDirect(replaced(session, *next, listening ? std::nullopt : std::optional(RoutedProblem::dns)));
        if (changed)
            followAddress(values, *next);
        log(changed ? QStringLiteral("نشانیِ کنسول عوض شد: ") + next->address
                            : QStringLiteral("بعد از وصلِ دوباره سرِ جایش است"));
        values.bumpDirectChanged();
        co_return;
    } catch (const ApiError& error) {
        failure = error.text();
    } catch (const SharingError& error) {
        failure = error.message;
    } catch (...) {
        failure = currentExceptionText();
    }
    // 5. The adapter stays as it is; the screen asks for a restart of the sharing.
    log(QStringLiteral("بعد از وصلِ دوباره برنگشت: ") + failure);
    if (values.currentDirect() != session)
        co_return;
    // The old allocation and set-up stay as they are; only the problem mark changes.
    values.setCurrentDirect(replaced(session, session.allocation, RoutedProblem::attach));
    values.bumpDirectChanged();
}

}
