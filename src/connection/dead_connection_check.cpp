#include "connection/dead_connection_check.h"

namespace velmora {

QString deathSignLogText(DeathSign sign)
{
    switch (sign) {
    case DeathSign::gatewaySilent:
        return QStringLiteral("دروازه در سه بررسی پیاپی جواب نداد — تونل مرده است");
    case DeathSign::routeChanged:
        return QStringLiteral("مسیر پیش‌فرض یا رابط شبکه عوض شد — تونل دوباره ساخته می‌شود");
    case DeathSign::resumed:
        return QStringLiteral("سیستم از خواب برگشت — تونل دوباره ساخته می‌شود");
    case DeathSign::engineDied:
        return QStringLiteral("تونل از کار افتاد — دوباره ساخته می‌شود");
    }
    return {};
}

void DeadConnectionCheck::start(std::optional<GatewayInfo> route)
{
    m_watching = true;
    m_silent = 0;
    m_route = std::move(route);
}

void DeadConnectionCheck::stop()
{
    m_watching = false;
    m_silent = 0;
}

std::optional<DeathSign> DeadConnectionCheck::gatewayReading(int replies)
{
    if (!m_watching)
        return std::nullopt;
    if (replies > 0) {
        m_silent = 0;
        return std::nullopt;
    }
    if (++m_silent < kSilentPolls)
        return std::nullopt;
    return conclude(DeathSign::gatewaySilent);
}

std::optional<DeathSign> DeadConnectionCheck::routeReading(const std::optional<GatewayInfo>& route)
{
    if (!m_watching)
        return std::nullopt;
    if (!m_route) {
        // Connected without a known default route: one appearing later does not touch the
        // path the tunnel already has; it becomes the one watched.
        m_route = route;
        return std::nullopt;
    }
    // The link kind is read from the adapter and may be guessed differently each time; the
    // next hop and the adapter are what carry the endpoint's packets.
    if (route && route->gateway == m_route->gateway && route->adapterName == m_route->adapterName)
        return std::nullopt;
    return conclude(DeathSign::routeChanged);
}

std::optional<DeathSign> DeadConnectionCheck::resumed()
{
    return m_watching ? conclude(DeathSign::resumed) : std::nullopt;
}

std::optional<DeathSign> DeadConnectionCheck::engineDied()
{
    return m_watching ? conclude(DeathSign::engineDied) : std::nullopt;
}

std::optional<DeathSign> DeadConnectionCheck::conclude(DeathSign sign)
{
    stop();
    return sign;
}

}
