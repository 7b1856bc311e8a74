// The main switch and the sharing methods behind it: direct, WinNAT and the plain method
// for the cable, the hotspot, and the console's DNS listener.
#include "sharing/console_sharing.h"

#include "api/api_error.h"
#include "sharing/console_name_server.h"
#include "sharing/console_route_journal.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"
#include "sharing/winnat_record.h"

#include <QJsonObject>
#include <QPointer>

namespace velmora {

namespace {
// Stored as the console's DNS address once direct sharing is up; it is the address the direct
// name-server listener answers on.
const QString kDirectGateway = QStringLiteral("10.66.0.1");

// Built outside the coroutines: this compiler mis-builds braced lists inside them.
QJsonObject entry(const QString& key, const QJsonValue& value)
{
    // A one-key object, passed to m_file.update to record a single flag such as active or
    // winnatActive.
    QJsonObject object;
    object.insert(key, value);
    return object;
}

// Written right after direct set-up succeeds; the "address" field is read back by the next
// startDirect as the preferred allocation.
QJsonObject directRecord(const QString& adapter, const InterfaceSnapshot& snapshot, const QString& address)
{
    return {{QStringLiteral("active"), true},
            {QStringLiteral("adapter"), adapter},
            {QStringLiteral("snapshot"), snapshot.toJson()},
            {QStringLiteral("address"), address}};
}

// startAddress and allocation come from the same allocation, so directAddressChanged stays false
// until reattachDirect stores an allocation with a different address.
DirectSession directSession(const QString& adapter, const ConsoleAllocation& allocation, const InterfaceSnapshot& snapshot)
{
    return DirectSession{allocation.address, adapter, allocation, snapshot, std::nullopt};
}

WinNatSession winNatSession(const QString& adapter, const InterfaceSnapshot& snapshot, const ConsoleSettings& settings)
{
    return WinNatSession{adapter, snapshot, settings, false, 0};
}

}

void ConsoleSharing::recheckAfterReconnect()
{
    // Returns at once; the recheck runs on its own and does not hold up the reconnect path.
    startDetached(recheckRiding());
}

QCoro::Task<> ConsoleSharing::recheckRiding()
{
    // Each resume checks self before touching members, because this object can be destroyed while
    // a co_await is suspended.
    QPointer self(this);
    const std::optional<SharingState> current = m_values.currentSharing();
    // Only plain cable sharing and WinNAT are handled here; with nothing recorded, or with direct
    // or hotspot sharing, it returns at once.
    if (!current || current->direct || current->hotspot)
        co_return;
    // WinNAT only restarts its watch, and only while a WinNAT session is recorded; the plain path
    // below is skipped either way.
    if (current->winnat) {
        if (m_values.currentWinNat()) {
            log(QStringLiteral("اشتراک WinNAT پس از اتصال دوباره بررسی می‌شود"));
            m_winNat->stopWinNatWatch();
            m_winNat->startWinNatWatch();
        }
        co_return;
    }
    const auto ics = m_ics;
    const bool shared = co_await ics->tunnelIsSharedPublic();
    // current is a local copy, so its adapter can still be read after the await; without an
    // adapter there is nothing to refit or restart.
    if (!self || !current->adapter)
        co_return;
    // Still shared means the binding survived the reconnect, so only the new tunnel's per-adapter
    // settings are put back; otherwise plain sharing is started again.
    if (shared) {
        co_await ics->refitToNewTunnel(*current->adapter);
        co_return;
    }
    log(QStringLiteral("اشتراک ساده با تونل تازه دوباره برقرار می‌شود"));
    // A failed restart is only logged; the refresh below still runs, so the screen follows what
    // the system really shows.
    try {
        co_await ics->startCableIcs(*current->adapter, m_inputs.upstreamDns);
    } catch (const SharingError& error) {
        if (self)
            log(QStringLiteral("اشتراک ساده دوباره برقرار نشد: ") + error.message);
    }
    if (self && m_open)
        co_await refresh();
}

void ConsoleSharing::dropConsoleListeners()
{
    if (m_inputs.nameServer)
        m_inputs.nameServer->dropConsoleListeners();
}

QCoro::Task<> ConsoleSharing::toggle()
{
    QPointer self(this);
    // 1.
    m_busy = true;
    m_error.reset();
    publish();
    // 2-3.
    try {
        if (m_mode == SharingMode::wifi)
            co_await hotspotToggle();
        else
            co_await cableToggle();
    } catch (const SharingError& error) {
        // A SharingError becomes the screen's error and is not rethrown; it is dropped when the
        // view is already closed.
        if (self && m_open)
            m_error = error.message;
    } catch (...) {
        // Any other exception clears busy and propagates to whoever awaited toggle.
        if (self) {
            m_busy = false;
            publish();
        }
        throw;
    }
    // 4.
    if (!self)
        co_return;
    m_busy = false;
    publish();
}

QCoro::Task<> ConsoleSharing::cableToggle()
{
    // Without a selected adapter the switch does nothing.
    if (!m_selected)
        co_return;
    QPointer self(this);
    const auto ics = m_ics;
    const QString adapter = m_selected->name;

    // Empty m_settings means nothing is shared over the cable, so this branch starts sharing; the
    // other branch stops whichever method m_values has recorded.
    if (!m_settings) {
        // 1-2. The preferred method; on failure it has set the notice and the plain method runs.
        if (m_preferWinNat) {
            // WinNAT takes precedence when both are preferred; direct also needs the allocation
            // request input.
            if (co_await startWinNat(adapter))
                co_return;
        } else if (m_preferDirect && m_inputs.requestConsoleAllocation) {
            if (co_await startDirect(adapter))
                co_return;
        }
        // Reached when no method was preferred or the preferred one returned false; a SharingError
        // from startCableIcs propagates to toggle.
        if (!self)
            co_return;
        // 3. The plain method.
        const ConsoleSettings settings = co_await ics->startCableIcs(adapter, m_inputs.upstreamDns);
        if (!self)
            co_return;
        // Settings are published before the DNS listener starts, so the view shows the sharing
        // even if that step is slow; they are published again once the DNS result is known.
        if (m_open) {
            m_settings = settings;
            publish();
        }
        const std::optional<QString> dns = co_await startConsoleDns(adapter);
        if (!self || !m_open)
            co_return;
        m_consoleDns = dns;
        // The published settings take the console DNS address only when a listener came up.
        if (dns)
            m_settings = settings.withDns(*dns);
        publish();
        co_return;
    }

    // The method to stop comes from what m_values recorded at start, not from the preference
    // flags, which may have changed since.
    if (m_values.currentDirect()) {
        co_await stopDirect();
    } else if (m_values.currentWinNat()) {
        co_await stopWinNat();
    } else {
        dropConsoleListeners();
        co_await ics->stopCableIcs(adapter);
        if (!self || !m_open)
            co_return;
        m_settings.reset();
        m_consoleDns.reset();
        publish();
    }
}

QCoro::Task<> ConsoleSharing::hotspotToggle()
{
    QPointer self(this);
    const auto hotspot = m_hotspotSharing;
    const auto ics = m_ics;
    // Empty m_hotspot means off, so this branch starts the hotspot and the rest stops it.
    if (!m_hotspot) {
        const HotspotInfo info = co_await hotspot->start();
        if (!self)
            co_return;
        std::optional<QString> dns;
        // A DNS listener is started only when the hotspot reports its adapter; otherwise
        // m_consoleDns becomes empty.
        if (info.adapter)
            dns = co_await startConsoleDns(*info.adapter);
        if (!self || !m_open)
            co_return;
        m_consoleDns = dns;
        m_hotspot = info;
        publish();
        co_return;
    }
    co_await hotspot->stop();
    if (!self)
        co_return;
    dropConsoleListeners();
    co_await ics->removeConsoleDnsAddress();
    if (!self)
        co_return;
    // The recorded sharing is cleared even with the view closed; only the screen fields below
    // depend on m_open.
    m_values.setCurrentSharing(std::nullopt);
    if (!m_open)
        co_return;
    m_hotspot.reset();
    m_consoleDns.reset();
    publish();
}

QCoro::Task<bool> ConsoleSharing::startDirect(QString adapter)
{
    QPointer self(this);
    // Everything clean-up needs is copied into locals first, because the failure path below runs
    // even when self is gone.
    const auto direct = m_direct;
    const auto server = m_inputs.nameServer;
    const auto request = m_inputs.requestConsoleAllocation;
    const auto release = m_inputs.releaseConsoleAllocation;
    std::optional<ConsoleAllocation> allocation;
    std::optional<InterfaceSnapshot> snapshot;
    QString message;
    try {
        // 1-3.
        if (!server)
            throw SharingError(QStringLiteral("نامسرورِ برنامه بالا نیست"));
        // The address of the last direct run is asked for again; a missing or non-string value
        // asks for none.
        const QJsonValue stored = m_file.load().value(QStringLiteral("address"));
        const std::optional<QString> preferred = stored.isString() ? std::optional<QString>(stored.toString()) : std::nullopt;
        allocation = co_await request(preferred);
        // 4-5.
        snapshot = co_await direct->setUp(adapter, *allocation);
        // Recorded as soon as set-up succeeds, so after a crash the snapshot in the file can
        // restore the adapter.
        m_file.update(directRecord(adapter, *snapshot, allocation->address));
        // 6.
        if (!co_await direct->ensureDirectListener(server))
            throw SharingError(QStringLiteral("نامسرورِ کنسول بالا نیامد"));
        // 7-9.
        m_values.setCurrentDirect(directSession(adapter, *allocation, *snapshot));
        // The session and the published state are set only after the listener check, so a failure
        // before this leaves no session to stop.
        SharingState state;
        state.direct = true;
        state.settings = ConsoleSettings::directValues(*allocation);
        state.adapter = adapter;
        m_values.setCurrentSharing(state);
        // The watch reads the session stored just above, so it must start after it.
        direct->startDirectWatch();
        // 10-11.
        if (!self)
            co_return true;
        // Reached only with self alive; returning true when self is gone still keeps cableToggle
        // from starting plain sharing over the direct one.
        log(QStringLiteral("مستقیم روی ") + adapter + QStringLiteral(": کنسول ") + allocation->address);
        if (m_open) {
            m_settings = state.settings;
            m_consoleDns = kDirectGateway;
            m_notice.reset();
            publish();
        }
        co_return true;
    } catch (const SharingError& error) {
        message = error.message;
    } catch (const ApiError& error) {
        message = error.message;
    } catch (const std::exception& error) {
        message = QString::fromUtf8(error.what());
    }

    // Undo what was built, then the plain method runs.
    if (self)
        log(QStringLiteral("مستقیم نشد، روشِ معمولی: ") + message);
    // The undo runs in reverse order: listeners, then the adapter set-up (only if it returned a
    // snapshot), then the allocation.
    if (server)
        server->dropConsoleListeners();
    if (snapshot) {
        co_await direct->tearDown(adapter, snapshot);
        m_file.update(entry(QStringLiteral("active"), false));
    }
    // The release runs detached, so the fallback does not wait for the backend.
    if (allocation && release)
        startDetached(release());
    if (self && m_open) {
        m_notice = QStringLiteral("اشتراکِ مستقیم نشد (") + message + QStringLiteral(")؛ همان روشِ معمولی بهکار رفت.");
        publish();
    }
    // false tells cableToggle to start the plain method.
    co_return false;
}

QCoro::Task<> ConsoleSharing::stopDirect()
{
    QPointer self(this);
    const auto direct = m_direct;
    // 1.
    const std::optional<DirectSession> session = m_values.takeCurrentDirect();
    direct->stopDirectWatch();
    m_values.setCurrentSharing(std::nullopt);
    dropConsoleListeners();
    // 2.
    if (m_inputs.releaseConsoleAllocation)
        startDetached(m_inputs.releaseConsoleAllocation());
    // 3.
    if (session) {
        log(QStringLiteral("مستقیم برداشته شد (") + session->adapter + QStringLiteral(")"));
        // Without a session only the file flag is reset.
        co_await direct->tearDown(session->adapter, session->snapshot);
    }
    // 4.
    m_file.update(entry(QStringLiteral("active"), false));
    // The file is updated even when self is gone; only the screen fields need the view.
    if (!self || !m_open)
        co_return;
    m_settings.reset();
    m_consoleDns.reset();
    publish();
}

QCoro::Task<bool> ConsoleSharing::startWinNat(QString adapter)
{
    QPointer self(this);
    const auto winNat = m_winNat;
    // 1. Recorded before the set-up changes anything, so a crash inside it is undone at
    // the next start.
    m_file.update(winNatRecord(adapter, std::nullopt));
    InterfaceSnapshot snapshot;
    // The failure is kept outside the catch because co_await cannot run in a handler, and the
    // follow-up below needs it.
    std::optional<QString> failure;
    try {
        snapshot = co_await winNat->setUp(adapter);
    } catch (const SharingError& error) {
        failure = error.message;
    }
    if (failure) {
        // The set-up undid its own changes.
        m_file.update(entry(QStringLiteral("winnatActive"), false));
        // The false flag is already written before this point, so the state file never claims a
        // WinNAT that set-up has undone.
        if (self) {
            log(QStringLiteral("WinNAT نشد، روشِ معمولی: ") + *failure);
            if (m_open) {
                m_notice = QStringLiteral("WinNAT برقرار نشد (") + *failure + QStringLiteral(")؛ همان روشِ معمولی بهکار رفت.");
                publish();
            }
        }
        co_return false;
    }
    // 2.
    m_file.update(winNatRecord(adapter, snapshot));
    // From here WinNAT is live, so true is returned even when this object is gone, and plain
    // sharing is not started.
    if (!self)
        co_return true;
    // 3-4.
    const std::optional<QString> dns = co_await startConsoleDns(adapter);
    if (!self)
        co_return true;
    // Starts from the plain ICS values for the upstream DNS, then takes the console DNS address
    // when a listener came up.
    ConsoleSettings settings = ConsoleSettings::icsValues(m_inputs.upstreamDns);
    if (dns)
        settings = settings.withDns(*dns);
    // 5.
    m_values.setCurrentWinNat(winNatSession(adapter, snapshot, settings));
    SharingState state;
    state.winnat = true;
    state.settings = settings;
    state.adapter = adapter;
    m_values.setCurrentSharing(state);
    // Started after the session is stored, because the watch works on the recorded session.
    winNat->startWinNatWatch();
    // 6.
    if (m_open) {
        m_settings = settings;
        m_consoleDns = dns;
        m_notice.reset();
        publish();
    }
    co_return true;
}

QCoro::Task<> ConsoleSharing::stopWinNat()
{
    QPointer self(this);
    const auto winNat = m_winNat;
    // 1.
    const std::optional<WinNatSession> session = m_values.takeCurrentWinNat();
    winNat->stopWinNatWatch();
    m_values.setCurrentSharing(std::nullopt);
    dropConsoleListeners();
    // 2.
    if (session) {
        log(QStringLiteral("WinNAT برداشته شد (") + session->adapter + QStringLiteral(")"));
        co_await winNat->tearDown(session->adapter, session->snapshot);
    }
    // 3.
    m_file.update(entry(QStringLiteral("winnatActive"), false));
    if (!self || !m_open)
        co_return;
    m_settings.reset();
    m_consoleDns.reset();
    publish();
}

}
