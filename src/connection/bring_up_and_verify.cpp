/*
 * Brings a tunnel up through ConnectionParts and then pings the lease's gateway from the tunnel's
 * local address until it answers. The coroutine returns the round trip in milliseconds, or none
 * when cancelled, when setup merely failed, or when the deadline passes. Other setup failure kinds
 * release the lease and throw TunnelError. The cancel token is checked before setup, around every
 * ping and during the pause between pings.
 */
#include "connection/bring_up_and_verify.h"

#include "latency/cancel_token.h"
#include "connection/connection_steps.h"
#include "connection/tunnel_error.h"
#include "tunnel/connection_log.h"
#include "tunnel/tunnel_setup_error.h"

#include <QCoroTimer>
#include <QDeadlineTimer>

namespace velmora {

namespace {
void write(ConnectionLog* log, const QString& text)
{
    if (log)
        log->line(text);
}

QString endpointHost(const QString& endpoint)
{
    // Keeps the text before the first colon, so "host:51820" gives "host"; text with no colon is
    // returned whole.
    return endpoint.section(QLatin1Char(':'), 0, 0);
}
}

QCoro::Task<std::optional<int>> bringUpAndVerify(std::shared_ptr<const ConnectionParts> parts, ConnectionTiming timing,
                                                 ConnectionLog* log, TunnelConfig config,
                                                 std::shared_ptr<CancelToken> cancel, bool trial)
{
    // A token that is already cancelled returns before the tunnel is touched.
    if (isCancelled(cancel))
        co_return std::nullopt;
    // The same local address is passed to bringUp and used as the source of every gateway ping.
    const QString source = config.localAddress();
    write(log, QStringLiteral("بالا آوردن رابط ") + source + QStringLiteral("…"));

    std::optional<TunnelSetupError> setupError;
    try {
        co_await parts->bringUp(config.render(), source);
    } catch (const TunnelSetupError& error) {
        setupError = error;
    }
    // Handled outside the catch because C++ does not allow co_await inside a handler.
    if (setupError) {
        write(log, QStringLiteral("رابط بالا نیامد — ") + enumName(setupError->kind));
        // A plain failed setup returns none without releasing the lease; only the other kinds take
        // the release-and-throw path.
        if (setupError->kind == TunnelSetupFailure::failed)
            co_return std::nullopt;
        co_await connectionSteps::releaseLease(parts, config.lease.id);
        throw TunnelError(TunnelFailure::setup, setupError->message);
    }

    if (parts->settleTunnel)
        co_await parts->settleTunnel(config);
    write(log, QStringLiteral("رابط بالا آمد، انتظار برای دروازه…"));
    write(log, config.summary());
    // The endpoint is described only outside trial mode, and only when describeEndpoint is set.
    if (!trial && parts->describeEndpoint)
        co_await parts->describeEndpoint(log, endpointHost(config.lease.endpoint));

    const QDeadlineTimer deadline(trial ? timing.trialGatewayLimit : timing.gatewayLimit);
    int attempts = 0;
    // The deadline is checked only here, so a ping that starts just before expiry can run past it.
    while (!deadline.hasExpired() && !isCancelled(cancel)) {
        const std::optional<std::optional<int>> answer =
            co_await awaitUnlessCancelled(cancel, parts->pingGateway(config.lease.gateway, source));
        ++attempts;
        if (isCancelled(cancel))
            break;
        // The outer optional is empty when cancellation cut the ping short; the inner one is empty
        // when the gateway gave no answer.
        if (answer && *answer) {
            const int ms = **answer;
            write(log, QStringLiteral("دروازه جواب داد در تلاش ") + QString::number(attempts) + QStringLiteral(" — ")
                           + QString::number(ms) + QStringLiteral(" ms"));
            co_return ms;
        }
        // With a token, the pause is waited through the token; without one, it is a plain sleep.
        if (cancel)
            co_await cancel->waitCancelled(timing.gatewayPause);
        else
            co_await QCoro::sleepFor(timing.gatewayPause);
    }
    // The attempt count tells apart a wait that was cancelled from a gateway that stayed silent.
    write(log, isCancelled(cancel)
                   ? QStringLiteral("انتظار برای دروازه در تلاش ") + QString::number(attempts) + QStringLiteral(" رها شد")
                   : QStringLiteral("دروازه بعد از ") + QString::number(attempts) + QStringLiteral(" تلاش جواب نداد"));
    co_return std::nullopt;
}

}
