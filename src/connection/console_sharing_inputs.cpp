/*
 * Builds the console sharing's inputs from a login's connection controller. The two console
 * allocation calls capture a guarded pointer instead of the controller itself, so once the
 * controller is destroyed a request throws a validation ApiError and a release does nothing.
 */
#include "connection/console_sharing_inputs.h"

#include "api/api_error.h"
#include "connection/connection_controller.h"
#include "sharing/console_name_server.h"

#include <QPointer>

namespace velmora {

namespace {
QCoro::Task<ConsoleAllocation> requestOn(QPointer<ConnectionController> controller, std::optional<QString> preferred)
{
    if (!controller)
        throw ApiError(QStringLiteral("validation_failed"), QStringLiteral("اتصالی برقرار نیست."));
    co_return co_await controller->requestConsoleAllocation(std::move(preferred));
}

QCoro::Task<> releaseOn(QPointer<ConnectionController> controller)
{
    if (controller)
        co_await controller->releaseConsoleAllocation();
}
}

SharingInputs consoleSharingInputs(ConnectionController* controller)
{
    SharingInputs inputs;
    // Before sign-in the inputs stay at their defaults, with no allocation calls set.
    if (!controller)
        return inputs;
    inputs.connected = controller->isConnected();
    // Upstream DNS is set only when there is an active configuration whose lease names DNS
    // servers.
    if (const auto& config = controller->activeConfig(); config && !config->lease.dns.isEmpty())
        inputs.upstreamDns = config->lease.dns;
    inputs.nameServer = ConsoleNameServer::of(controller->nameServer());
    // QPointer turns null when the controller is destroyed, which requestOn and releaseOn test on
    // every call.
    const QPointer<ConnectionController> handle(controller);
    inputs.requestConsoleAllocation = [handle](std::optional<QString> preferred) { return requestOn(handle, std::move(preferred)); };
    inputs.releaseConsoleAllocation = [handle] { return releaseOn(handle); };
    return inputs;
}

}
