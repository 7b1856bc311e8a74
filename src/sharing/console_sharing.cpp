/*
 * Drives the console screen's state. Opening the screen connects listeners, speeds up detection,
 * starts the adapter timer, reads the stored preferences and starts a refresh. A refresh runs the
 * system probes, clears plain sharing left behind, adopts the process-wide running sharing and
 * then makes sure the console's DNS listener works. Every state change ends in publish(), which
 * emits stateChanged for the view. After each await, the coroutines check a QPointer and m_open,
 * because the controller can be destroyed or the screen closed while they are suspended.
 */
#include "sharing/console_sharing.h"

#include "app/log_line.h"
#include "app/logged_task.h"
#include "app/task_group.h"
#include "app/window_activity.h"
#include "sharing/console_detector.h"
#include "sharing/console_name_server.h"
#include "sharing/console_route_journal.h"
#include "tunnel/connection_log.h"
#include "sharing/sharing_logging.h"
#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"

#include <QPointer>
#include <QQmlEngine>
#include <memory>

namespace velmora {

ConsoleSharing::ConsoleSharing(SharingComponents components, SharingLogSink log, SharingStateFile& file,
                               ConsoleRouteJournal& journal, ConsoleDetector& detector, SharingValues& values,
                               WindowActivity& activity, Options options, QObject* parent)
    : QObject(parent)
    , m_components(std::move(components))
    , m_logSink(std::move(log))
    , m_ics(m_components.ics(m_logSink))
    , m_direct(m_components.direct(m_logSink))
    , m_winNat(m_components.winNat(m_logSink))
    , m_hotspotSharing(m_components.hotspot(m_logSink))
    , m_file(file)
    , m_journal(journal)
    , m_detector(detector)
    , m_values(values)
    , m_activity(activity)
    , m_options(options)
    , m_detected(detector.value())
{
    m_autoRefresh.setInterval(m_options.autoRefreshPeriod);
    // The timer fires freely; autoRefresh itself decides whether a pass is wanted.
    connect(&m_autoRefresh, &QTimer::timeout, this, [this] { startDetached(autoRefresh()); });
    // What the view derives from the process-wide values follows them.
    connect(&m_values, &SharingValues::currentSharingChanged, this, &ConsoleSharing::publish);
    connect(&m_values, &SharingValues::currentDirectChanged, this, &ConsoleSharing::publish);
    connect(&m_values, &SharingValues::operationsChanged, this, &ConsoleSharing::publish);
}

ConsoleSharing& ConsoleSharing::instance()
{
    // Created on the first call; the lambda sends component log lines to the connection log.
    static ConsoleSharing* sharing = new ConsoleSharing(
        SharingComponents::forSystem(), [](const QString& line) { ConnectionLog::instance().line(line); },
        SharingStateFile::instance(), ConsoleRouteJournal::instance(), ConsoleDetector::instance(),
        SharingValues::instance(), WindowActivity::instance()); // lives until exit
    return *sharing;
}

ConsoleSharing* ConsoleSharing::create(QQmlEngine*, QJSEngine*)
{
    ConsoleSharing* sharing = &instance();
    // C++ ownership keeps the QML engine from deleting the singleton it is handed here.
    QQmlEngine::setObjectOwnership(sharing, QQmlEngine::CppOwnership);
    return sharing;
}

ConsoleSharing::~ConsoleSharing()
{
    // Only the screen's listeners, fast detection and timer are undone; running sharing is left
    // alone.
    if (m_open)
        close();
}

void ConsoleSharing::log(const QString& text)
{
    m_ics->log(text);
}

void ConsoleSharing::startDetached(QCoro::Task<> task)
{
    // Failures of a detached task are logged under the sharing category with this prefix and go no
    // further.
    startLogged(std::move(task), lcSharing(), QStringLiteral("اشتراک — "));
}

void ConsoleSharing::open()
{
    // A second open is ignored so the listeners are never connected twice.
    if (m_open)
        return;
    m_open = true;
    // 1. The listeners.
    m_listeners << connect(&m_values, &SharingValues::directChangedBumped, this, [this] { startDetached(onDirectChanged()); });
    m_listeners << connect(&m_values, &SharingValues::winNatChangedBumped, this, [this] { startDetached(onWinNatChanged()); });
    m_listeners << connect(&m_detector, &ConsoleDetector::valueChanged, this, &ConsoleSharing::onDetectorChanged);
    // 2-3. Faster detection and the adapter auto-refresh while the screen is shown.
    m_detector.setFast(true);
    m_autoRefresh.start();
    // 4. The preferences.
    const QJsonObject stored = m_file.load();
    // A running WinNAT session forces the WinNAT preference whatever is stored. Direct is
    // preferred only when WinNAT is not, so the two flags are never both true after open.
    m_preferWinNat = stored.value(QStringLiteral("winnat")).toBool(false) || m_values.currentWinNat().has_value();
    m_preferDirect = !m_preferWinNat
        && (stored.value(QStringLiteral("direct")).toBool(false) || m_values.currentDirect().has_value());
    // The detector may have changed while closed, since onDetectorChanged is only connected while
    // open.
    m_detected = m_detector.value();
    publish();
    // 5.
    startDetached(refresh());
}

void ConsoleSharing::close()
{
    for (const auto& listener : std::as_const(m_listeners))
        disconnect(listener);
    m_listeners.clear();
    m_detector.setFast(false);
    m_autoRefresh.stop();
    m_open = false;
}

void ConsoleSharing::setInputs(SharingInputs inputs)
{
    const bool connectedChanged = inputs.connected != m_inputs.connected;
    // Name servers are compared by identity, so a rebuilt connection counts as a change even when
    // the inputs otherwise match.
    const void* before = m_inputs.nameServer ? m_inputs.nameServer->identity() : nullptr;
    const void* after = inputs.nameServer ? inputs.nameServer->identity() : nullptr;
    m_inputs = std::move(inputs);
    publish();
    // A new name server (a connection built again) gets the console's listener whether or
    // not the screen is shown; the screen's refresh does it while it is.
    if (!m_open && after && before != after)
        startDetached(reviveConsoleDns());
    // While open, a refresh is needed only when the connection state or the name server changed.
    if (!m_open || (!connectedChanged && before == after))
        return;
    // A running refresh picks up the pending flag in its loop instead of a second refresh starting
    // beside it.
    if (m_refreshing) {
        m_refreshPending = true;
        publish();
    } else {
        startDetached(refresh());
    }
}

QCoro::Task<> ConsoleSharing::refresh()
{
    if (m_refreshing) {
        // Overlapping requests become exactly one more run after this one.
        m_refreshPending = true;
        publish();
        co_return;
    }
    // Guards every resumption: once the controller is gone, no member is touched.
    QPointer self(this);
    m_refreshing = true;
    publish();
    for (;;) {
        try {
            co_await refreshOnce();
        } catch (...) {
            logLine(lcSharing(), QStringLiteral("اشتراک — ") + currentExceptionText());
        }
        if (!self)
            co_return;
        // For example, three requests during one pass only set the flag, giving one extra pass. A
        // closed screen drops the pending request.
        if (!m_refreshPending || !m_open)
            break;
        m_refreshPending = false;
    }
    m_refreshing = false;
    m_refreshPending = false;
    publish();
}

QCoro::Task<> ConsoleSharing::refreshOnce()
{
    QPointer self(this);
    // Local copies of the shared components keep them alive across suspensions.
    const auto ics = m_ics;
    const auto hotspotSharing = m_hotspotSharing;

    // 2. The four probes at once (tasks start when made).
    auto adaptersRun = ics->listAdapters();
    auto publicRun = ics->tunnelIsSharedPublic();
    auto hotspotRun = hotspotSharing->hotspotState();
    auto ownerRun = ics->dhcpPortOwner();
    // All four tasks already run, so awaiting them in turn costs only the slowest one.
    const QList<ShareableAdapter> listed = co_await std::move(adaptersRun);
    bool shared = co_await std::move(publicRun);
    const HotspotState hotspotState = co_await std::move(hotspotRun);
    const std::optional<QString> owner = co_await std::move(ownerRun);
    if (!self || !m_open)
        co_return;

    // 3. Plain sharing left behind by a stop that never ran.
    std::optional<QString> icsPrivate;
    // Cleanup happens only when nothing is published as current, no toggle is busy and no sharing
    // operation is in flight, so a start that is under way is not torn down.
    if (shared && !m_values.currentSharing() && !m_busy && m_values.sharingOperationsInFlight() < 1) {
        const std::optional<IcsStatus> status = co_await ics->icsStatus();
        if (!self || !m_open)
            co_return;
        // A shared tunnel whose private side is down is stopped. One that is up gives its private
        // adapter, which is then selected.
        if (status && !status->up) {
            co_await ics->stopCableIcs(status->privateName);
            if (!self || !m_open)
                co_return;
            shared = false;
        } else if (status) {
            icsPrivate = status->privateName;
        }
    }

    // 4. Apply.
    m_adapters = listed;
    if (icsPrivate)
        selectListed(*icsPrivate);
    // When nothing is selected, the first adapter that is up is chosen; a selection from an
    // earlier pass is kept.
    if (!m_selected) {
        for (const ShareableAdapter& adapter : listed) {
            if (adapter.up) {
                m_selected = adapter;
                break;
            }
        }
    }
    m_dhcpOwner = owner;
    m_hotspotAvailable = hotspotState != HotspotState::unavailable;
    m_hotspotOnElsewhere = hotspotState == HotspotState::on;
    // Without a hotspot, only the cable mode can be shown.
    if (!m_hotspotAvailable)
        m_mode = SharingMode::cable;

    // 5. Adopt what runs.
    const std::optional<SharingState> current = m_values.currentSharing();
    bool alive = false;
    // Each kind of sharing is checked against its own live signal: the direct or WinNAT session
    // values, the hotspot probe, or the public-sharing probe.
    if (current) {
        if (current->direct)
            alive = m_values.currentDirect().has_value();
        else if (current->winnat)
            alive = m_values.currentWinNat().has_value();
        else if (current->hotspot)
            alive = hotspotState == HotspotState::on;
        else
            alive = shared;
    }
    if (alive) {
        m_mode = current->hotspot ? SharingMode::wifi : SharingMode::cable;
        m_hotspot = current->hotspotInfo;
        // Direct settings are rebuilt from the live allocation, which can differ from the stored
        // settings.
        if (current->direct && m_values.currentDirect())
            m_settings = ConsoleSettings::directValues(m_values.currentDirect()->allocation);
        else
            m_settings = current->settings;
        if (!current->hotspot && current->adapter)
            selectListed(*current->adapter);
        // The hotspot that is on is this sharing's own, not another program's.
        m_hotspotOnElsewhere = false;
    } else {
        // 6. What was published is gone; plain sharing of an earlier run is shown as running.
        if (current)
            m_values.setCurrentSharing(std::nullopt);
        // The system shares the tunnel but nothing was published: the plain method's values are
        // shown, so the screen reads as running.
        if (shared && !m_settings) {
            m_mode = SharingMode::cable;
            m_settings = ConsoleSettings::icsValues(m_inputs.upstreamDns);
        }
    }
    publish();

    // 7.
    if (running() && !m_busy)
        co_await ensureConsoleDns();
}

void ConsoleSharing::selectListed(const QString& name)
{
    // When no listed adapter has the name, the selection stays as it was.
    for (const ShareableAdapter& adapter : std::as_const(m_adapters)) {
        if (adapter.name == name) {
            m_selected = adapter;
            return;
        }
    }
}

bool ConsoleSharing::autoRefreshWanted() const
{
    // Wanted only while the screen waits in cable mode, with nothing running, no selected adapter
    // that is up, and the window shown and focused.
    return m_open && !m_refreshing && !m_busy && !running() && m_mode == SharingMode::cable
        && (!m_selected || !m_selected->up) && m_activity.shown() && m_activity.focused();
}

QCoro::Task<> ConsoleSharing::autoRefresh()
{
    if (!autoRefreshWanted())
        co_return;
    QPointer self(this);
    const auto ics = m_ics;
    const QList<ShareableAdapter> listed = co_await ics->listAdapters();
    // The conditions are checked again after the await. An empty listing is ignored so the shown
    // list is not wiped.
    if (!self || listed.isEmpty() || !autoRefreshWanted())
        co_return;
    m_adapters = listed;
    const std::optional<QString> name = m_selected ? std::optional<QString>(m_selected->name) : std::nullopt;
    bool found = false;
    if (name) {
        for (const ShareableAdapter& adapter : listed) {
            if (adapter.name == *name) {
                m_selected = adapter;
                found = true;
                break;
            }
        }
    }
    // The selection is kept by name with its fresh up state; otherwise the first adapter that is
    // up is chosen; otherwise it is left unchanged.
    if (!found) {
        for (const ShareableAdapter& adapter : listed) {
            if (adapter.up) {
                m_selected = adapter;
                break;
            }
        }
    }
    publish();
}

QCoro::Task<> ConsoleSharing::onDirectChanged()
{
    const auto& session = m_values.currentDirect();
    // Settings are rewritten only while the screen shows sharing as running.
    if (!m_open || !session || !m_settings)
        co_return;
    m_settings = ConsoleSettings::directValues(session->allocation);
    // With a DNS problem no console DNS is shown; otherwise the direct gateway is.
    m_consoleDns = session->problem == RoutedProblem::dns ? std::nullopt : std::optional<QString>(QStringLiteral("10.66.0.1"));
    publish();
}

QCoro::Task<> ConsoleSharing::onWinNatChanged()
{
    QPointer self(this);
    // The notice is consumed even while the screen is closed, and is then dropped.
    const std::optional<QString> taken = m_values.takePendingSharingNotice();
    const std::optional<SharingState> current = m_values.currentSharing();
    if (m_open) {
        m_notice = taken;
        m_settings = current ? current->settings : std::nullopt;
        if (!current)
            m_consoleDns.reset();
        publish();
    }
    // The listener is restarted even when the screen is closed, since sharing belongs to the
    // process; the result is applied only while open.
    if (current && current->adapter) {
        const std::optional<QString> dns = co_await startConsoleDns(*current->adapter);
        if (!self || !m_open)
            co_return;
        m_consoleDns = dns;
        // The listener's address becomes the first DNS in the shown settings.
        if (m_settings && dns)
            m_settings = m_settings->withDns(*dns);
        publish();
    }
}

void ConsoleSharing::onDetectorChanged()
{
    m_detected = m_detector.value();
    publish();
}

void ConsoleSharing::selectMode(SharingMode mode)
{
    m_mode = mode;
    publish();
}

void ConsoleSharing::selectAdapter(const ShareableAdapter& adapter)
{
    m_selected = adapter;
    publish();
}

void ConsoleSharing::setPreferWinNat(bool value)
{
    m_preferWinNat = value;
    // The two preferences exclude each other both in memory and in the file; turning one off
    // leaves the other unchanged.
    if (value)
        m_preferDirect = false;
    m_notice.reset();
    publish();
    QJsonObject entries{{QStringLiteral("winnat"), value}};
    if (value)
        entries.insert(QStringLiteral("direct"), false);
    m_file.update(entries);
}

void ConsoleSharing::setPreferDirect(bool value)
{
    m_preferDirect = value;
    if (value)
        m_preferWinNat = false;
    m_notice.reset();
    publish();
    QJsonObject entries{{QStringLiteral("direct"), value}};
    if (value)
        entries.insert(QStringLiteral("winnat"), false);
    m_file.update(entries);
}

}
