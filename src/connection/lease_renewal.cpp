#include "connection/lease_renewal.h"

#include "app/log_line.h"
#include "app/task_group.h"
#include "connection/connection_logging.h"

#include <QPointer>

namespace velmora {

LeaseRenewal::LeaseRenewal(Renew renew, Refused onRefused, QObject* parent)
    : QObject(parent)
    , m_renew(std::move(renew))
    , m_onRefused(std::move(onRefused))
{
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
}

void LeaseRenewal::start(QString leaseId, std::chrono::milliseconds period, std::function<bool()> stillHeld)
{
    stop();
    m_leaseId = std::move(leaseId);
    m_stillHeld = std::move(stillHeld);
    m_timer.start(period);
}

void LeaseRenewal::stop()
{
    m_timer.stop();
    ++m_run; // answers of renewals already sent are ignored
}

QCoro::Task<> LeaseRenewal::tick()
{
    QPointer self(this);
    const quint64 run = m_run;
    const auto stillHeld = m_stillHeld;
    const auto current = [&] { return self && self->m_run == run && (!stillHeld || stillHeld()); };
    if (!current())
        co_return;
    const Renew renew = m_renew;
    try {
        co_await renew(m_leaseId);
    } catch (const ApiError& error) {
        if (!current())
            co_return;
        // No answer, or a server error: the lease may well be fine, so the next tick tries again.
        const bool serverError = error.status && *error.status >= 500;
        if (error.code == QStringLiteral("network_unreachable") || serverError) {
            logLine(lcConnection(), QStringLiteral("تمدید اجاره نرسید، دفعهی بعد دوباره تلاش میشود."));
            co_return;
        }
        stop();
        if (m_onRefused)
            m_onRefused(error);
    } catch (...) {
        // Not a refusal: the timer stays and the next tick tries again.
        logLine(lcConnection(), QStringLiteral("تمدید اجاره نشد: ") + currentExceptionText());
    }
}

}
