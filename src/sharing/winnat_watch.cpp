/*
 * Runs the periodic WinNAT health check and acts on what it finds. The constructor ties the timer
 * to tick, start hands in the component to check with, and stop clears it. tick reads the current
 * session from SharingValues, awaits checkHealth, and then compares the session again so that a
 * change made meanwhile wins. A leak before the first verified check goes to fallBack, which takes
 * the session out, tears WinNAT down, marks the state file inactive, and starts plain ICS sharing
 * in its place, with a notice either way.
 */
#include "sharing/winnat_watch.h"

#include "app/logged_task.h"
#include "sharing/check_mark.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_logging.h"
#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"
#include "sharing/watched_winnat_sharing.h"

#include <QJsonObject>
#include <QPointer>

namespace velmora {

namespace {
const QString kFallBackDns2 = QStringLiteral("1.1.1.1");

// Built outside the coroutines: this compiler mis-builds braced lists inside them.
QJsonObject inactive()
{
    QJsonObject object;
    object.insert(QStringLiteral("winnatActive"), false);
    return object;
}

// Builds the plain sharing state from what ICS started, but keeps the DNS the console already had
// under WinNAT, so the console's manual values stay valid. The MTU is always the fixed
// ConsoleSettings value.
SharingState plainSharing(const QString& adapter, const ConsoleSettings& ics, const QString& consoleDns)
{
    ConsoleSettings settings;
    settings.address = ics.address;
    settings.gateway = ics.gateway;
    settings.mask = ics.mask;
    settings.dns = consoleDns;
    settings.dns2 = ics.dns2;
    settings.mtu = ConsoleSettings::kMtu;
    SharingState state;
    state.settings = settings;
    state.adapter = adapter;
    return state;
}

// Sessions are replaced, never changed in place, so these helpers return a changed copy for
// setCurrentWinNat.
WinNatSession withVerified(WinNatSession session)
{
    session.verified = true;
    return session;
}

WinNatSession withOneMorePending(WinNatSession session)
{
    ++session.pendingChecks;
    return session;
}
}

WinNatWatch& WinNatWatch::instance()
{
    static WinNatWatch* watch = new WinNatWatch(SharingValues::instance()); // for the whole run
    return *watch;
}

WinNatWatch::WinNatWatch(SharingValues& values, std::chrono::milliseconds period, QObject* parent)
    : QObject(parent)
    , m_values(values)
{
    m_timer.setInterval(period);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { startLogged(tick(), lcSharing(), QStringLiteral("اشتراک WinNAT — ")); });
}

void WinNatWatch::start(std::shared_ptr<WatchedWinNatSharing> component)
{
    m_timer.stop();
    m_component = std::move(component);
    m_timer.start();
}

void WinNatWatch::stop()
{
    m_timer.stop();
    m_component.reset();
}

QCoro::Task<> WinNatWatch::tick()
{
    // 1.
    const std::optional<WinNatSession> session = m_values.currentWinNat();
    // No session or no component means there is nothing to watch. Stopping here is how the watch
    // ends once the session is gone.
    if (!session || !m_component) {
        stop();
        co_return;
    }
    // 2.
    if (m_checking)
        co_return;
    QPointer self(this);
    // m_checking stays set while this check is awaited, so a tick that fires meanwhile returns at
    // step 2.
    const CheckMark mark(self, m_checking);
    // The local copy keeps the component alive through the await, even if stop resets m_component.
    const std::shared_ptr<WatchedWinNatSharing> component = m_component;
    // 3. A stop during the check wins.
    const WinNatHealth health = co_await component->checkHealth(session->adapter);
    // If the watch was destroyed, or the session was replaced, taken or changed in the meantime,
    // the result belongs to an older state and is dropped.
    if (!self || m_values.currentWinNat() != session)
        co_return;
    // 4.
    switch (health) {
    case WinNatHealth::verified:
        // Only the first verified result is logged and stored; later ones leave the session
        // unchanged.
        if (!session->verified) {
            component->log(QStringLiteral("ترافیکِ کنسول از تونل میرود"));
            m_values.setCurrentWinNat(withVerified(*session));
        }
        break;
    case WinNatHealth::needsEnable:
        // The session keeps its first snapshot; a failure waits for the next tick.
        component->log(QStringLiteral("نشانی یا NAT رفته بود؛ دوباره"));
        try {
            co_await component->setUp(session->adapter);
        } catch (const SharingError&) {
        }
        break;
    case WinNatHealth::leaking:
        // Once a session has been verified, a later leak is left alone; before that, WinNAT is
        // replaced by plain sharing.
        if (!session->verified)
            co_await fallBack(component);
        break;
    case WinNatHealth::pending:
        if (!session->verified) {
            m_values.setCurrentWinNat(withOneMorePending(*session));
            // pendingChecks still holds the value from before this tick's increment, so the note
            // is logged once, on the 40th pending check. At the default 15 s period that is ten
            // minutes.
            if (session->pendingChecks == 39)
                component->log(QStringLiteral("هنوز نشستی از کنسول دیده نشده"));
        }
        break;
    case WinNatHealth::tunnelDown:
    case WinNatHealth::down:
    case WinNatHealth::failed:
        break;
    }
}

QCoro::Task<> WinNatWatch::fallBack(std::shared_ptr<WatchedWinNatSharing> component)
{
    const WinNatServices services = component->services();
    // 1.
    const std::optional<WinNatSession> taken = m_values.takeCurrentWinNat();
    stop();
    if (!taken)
        co_return;
    const WinNatSession session = *taken;
    // 2.
    co_await component->tearDown(session.adapter, session.snapshot);
    // The state file is marked inactive after the teardown, whatever tearDown reports.
    services.file.update(inactive());
    // 3-4. The console keeps its manual values: the same network, gateway, address and DNS.
    const std::shared_ptr<IcsSharing> ics = services.ics(services.connectionLog);
    std::optional<QString> failure;
    try {
        const ConsoleSettings started = co_await ics->startCableIcs(session.adapter, kFallBackDns2);
        m_values.setCurrentSharing(plainSharing(session.adapter, started, session.settings.dns));
        m_values.setPendingSharingNotice(
            QStringLiteral("WinNAT روی این سیستم درست کار نکرد؛ همان روشِ معمولی بهکار رفت. روی کنسول چیزی را عوض نکن."));
        component->log(QStringLiteral("به ICS برگشت"));
    } catch (const SharingError& error) {
        failure = error.message;
    }
    // On failure no sharing is left at all; the notice carries the error text and asks for a fresh
    // start.
    if (failure) {
        m_values.setCurrentSharing(std::nullopt);
        m_values.setPendingSharingNotice(QStringLiteral("WinNAT روی این سیستم درست کار نکرد و روشِ معمولی هم برقرار نشد (")
                                         + *failure + QStringLiteral("). اشتراک را دوباره شروع کن."));
        component->log(QStringLiteral("برگشت به ICS هم نشد: ") + *failure);
    }
    // 5.
    m_values.bumpWinNatChanged();
}

}
