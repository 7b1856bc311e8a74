/*
 * Supplies scripted versions of the ICS, direct, WinNAT and hotspot sharing parts and of the
 * console name server. Each part holds a reference to one SharingScript, appends a line to its
 * calls for most requests, and answers from the script's fields. Starting cable ICS or the hotspot
 * also writes the current sharing into the script's SharingValues, so the controller sees what the
 * system would report. components() hands the controller factories for these parts; the script
 * must outlive everything they make, since all of it refers back to the script.
 */
#include "support/scripted_sharing.h"

#include "sharing/sharing_error.h"
#include "sharing/sharing_values.h"

#include <QCoroTimer>

namespace velmora::test {

namespace {

class ScriptedIcs : public IcsSharing
{
public:
    // The log sink is the one components() wrapped, or empty when the controller gave none.
    ScriptedIcs(SharingScript& script, SharingLogSink log) : m_script(script), m_log(std::move(log)) {}

    QCoro::Task<> refitToNewTunnel(QString adapter) override
    {
        m_script.calls << QStringLiteral("refitToNewTunnel ") + adapter;
        co_return;
    }
    QCoro::Task<QList<ShareableAdapter>> listAdapters() override
    {
        m_script.calls << QStringLiteral("listAdapters");
        // The call is recorded and counted before the optional delay, so a test sees it while the
        // listing is still pending.
        ++m_script.adapterListings;
        if (m_script.probeDelay.count() > 0)
            co_await QCoro::sleepFor(m_script.probeDelay);
        co_return m_script.adapters;
    }
    QCoro::Task<bool> tunnelIsSharedPublic() override
    {
        m_script.calls << QStringLiteral("tunnelIsSharedPublic");
        co_return m_script.sharedPublic;
    }
    QCoro::Task<std::optional<IcsStatus>> icsStatus() override
    {
        m_script.calls << QStringLiteral("icsStatus");
        co_return m_script.status;
    }
    // Answers without recording a call.
    QCoro::Task<std::optional<QString>> dhcpPortOwner() override { co_return m_script.dhcpOwner; }
    QCoro::Task<ConsoleSettings> startCableIcs(QString adapter, QString dns2) override
    {
        // The operation object stays alive across the delay until the return or the throw, so it
        // covers the whole start.
        const SharingOperation operation(m_script.values);
        m_script.calls << QStringLiteral("startCableIcs ") + adapter;
        if (m_script.startDelay.count() > 0)
            co_await QCoro::sleepFor(m_script.startDelay);
        // The error is thrown after the delay but before any state changes, so sharedPublic and
        // the current sharing stay as they were.
        if (m_script.startError)
            throw SharingError(*m_script.startError);
        const ConsoleSettings settings = ConsoleSettings::icsValues(dns2);
        SharingState state;
        state.settings = settings;
        state.adapter = adapter;
        // After a successful start, tunnelIsSharedPublic answers true.
        m_script.values.setCurrentSharing(state);
        m_script.sharedPublic = true;
        co_return settings;
    }
    QCoro::Task<> stopCableIcs(QString adapter) override
    {
        m_script.calls << QStringLiteral("stopCableIcs ") + adapter;
        // Stopping clears the current sharing and the public flag, whichever adapter is named.
        m_script.values.setCurrentSharing(std::nullopt);
        m_script.sharedPublic = false;
        co_return;
    }
    QCoro::Task<bool> assignConsoleDnsAddress(QString address, QString adapter, bool skipAsSource) override
    {
        m_script.calls << QStringLiteral("assign %1 %2%3").arg(address, adapter, skipAsSource ? QStringLiteral(" skip") : QString());
        co_return !m_script.addressesRefused.contains(address);
    }
    QCoro::Task<bool> openConsoleDnsFirewall() override
    {
        m_script.calls << QStringLiteral("openConsoleDnsFirewall");
        co_return m_script.firewallOpens;
    }
    QCoro::Task<> removeConsoleDnsAddress() override
    {
        m_script.calls << QStringLiteral("removeConsoleDnsAddress");
        co_return;
    }
    QCoro::Task<> disableAllIcs() override
    {
        m_script.calls << QStringLiteral("disableAllIcs");
        m_script.sharedPublic = false;
        co_return;
    }
    QCoro::Task<bool> dropLeftoverNatAndCheckTunnel() override
    {
        m_script.calls << QStringLiteral("dropLeftoverNatAndCheckTunnel");
        co_return m_script.tunnelUp;
    }
    QCoro::Task<> resetConsoleMtus() override
    {
        m_script.calls << QStringLiteral("resetConsoleMtus");
        co_return;
    }
    void log(const QString& text) override
    {
        // Lines reach the sink only with the fixed Persian label in front; without a sink they are
        // dropped.
        if (m_log)
            m_log(QStringLiteral("اشتراک — ") + text);
    }

private:
    SharingScript& m_script;
    SharingLogSink m_log;
};

class ScriptedDirect : public DirectSharing
{
public:
    explicit ScriptedDirect(SharingScript& script) : m_script(script) {}

    QCoro::Task<InterfaceSnapshot> setUp(QString adapter, ConsoleAllocation allocation) override
    {
        // Records the adapter and the allocation's address before any error is thrown.
        m_script.calls << QStringLiteral("direct.setUp %1 %2").arg(adapter, allocation.address);
        if (m_script.directError)
            throw SharingError(*m_script.directError);
        co_return m_script.directSnapshot;
    }
    QCoro::Task<bool> tearDown(std::optional<QString> adapter, std::optional<InterfaceSnapshot> snapshot) override
    {
        // Recorded as, for example, "direct.tearDown Ethernet snapshot", or "direct.tearDown -"
        // with no adapter and no snapshot; it always reports success.
        m_script.calls << QStringLiteral("direct.tearDown %1%2")
                              .arg(adapter.value_or(QStringLiteral("-")), snapshot ? QStringLiteral(" snapshot") : QString());
        co_return true;
    }
    QCoro::Task<RoutedHealth> checkHealth(QString adapter) override
    {
        m_script.calls << QStringLiteral("direct.checkHealth %1").arg(adapter);
        co_return m_script.directHealth;
    }
    QCoro::Task<bool> ensureDirectListener(std::shared_ptr<ConsoleNameServer>) override
    {
        m_script.calls << QStringLiteral("direct.ensureListener");
        co_return m_script.directListens;
    }
    void startDirectWatch() override { m_script.calls << QStringLiteral("direct.startWatch"); }
    void stopDirectWatch() override { m_script.calls << QStringLiteral("direct.stopWatch"); }

private:
    SharingScript& m_script;
};

class ScriptedWinNat : public WinNatSharing
{
public:
    explicit ScriptedWinNat(SharingScript& script) : m_script(script) {}

    QCoro::Task<InterfaceSnapshot> setUp(QString adapter) override
    {
        m_script.calls << QStringLiteral("winnat.setUp ") + adapter;
        // The hook runs before the error check, so a test can act as set-up begins even when
        // set-up then fails.
        if (m_script.onWinNatSetUp)
            m_script.onWinNatSetUp();
        if (m_script.winNatError)
            throw SharingError(*m_script.winNatError);
        co_return m_script.winNatSnapshot;
    }
    QCoro::Task<bool> tearDown(std::optional<QString> adapter, std::optional<InterfaceSnapshot> snapshot) override
    {
        m_script.calls << QStringLiteral("winnat.tearDown %1%2")
                              .arg(adapter.value_or(QStringLiteral("-")), snapshot ? QStringLiteral(" snapshot") : QString());
        co_return true;
    }
    QCoro::Task<WinNatHealth> checkHealth(QString adapter) override
    {
        m_script.calls << QStringLiteral("winnat.checkHealth ") + adapter;
        co_return m_script.winNatHealth;
    }
    void startWinNatWatch() override { m_script.calls << QStringLiteral("winnat.startWatch"); }
    void stopWinNatWatch() override { m_script.calls << QStringLiteral("winnat.stopWatch"); }

private:
    SharingScript& m_script;
};

class ScriptedHotspot : public HotspotSharing
{
public:
    explicit ScriptedHotspot(SharingScript& script) : m_script(script) {}

    // Reads the script's state without recording a call.
    QCoro::Task<HotspotState> hotspotState() override { co_return m_script.hotspotState; }
    QCoro::Task<HotspotInfo> start() override
    {
        m_script.calls << QStringLiteral("hotspot.start");
        SharingState state;
        state.hotspot = true;
        state.hotspotInfo = m_script.hotspotInfo;
        // Starting records the hotspot as the current sharing and sets hotspotState, so a later
        // hotspotState() reports on.
        m_script.values.setCurrentSharing(state);
        m_script.hotspotState = HotspotState::on;
        co_return m_script.hotspotInfo;
    }
    QCoro::Task<> stop() override
    {
        m_script.calls << QStringLiteral("hotspot.stop");
        // Stopping only sets hotspotState back to off.
        m_script.hotspotState = HotspotState::off;
        co_return;
    }

private:
    SharingScript& m_script;
};

}

bool SharingScript::called(const QString& prefix) const
{
    // Matches by prefix, so "direct." finds any call of the direct part.
    for (const QString& call : calls)
        if (call.startsWith(prefix))
            return true;
    return false;
}

SharingComponents SharingScript::components()
{
    SharingComponents components;
    // Wraps a given sink so every line it receives is also kept in lines; a missing sink is only
    // counted in componentsWithoutSink.
    const auto withSink = [this](const SharingLogSink& sink) -> SharingLogSink {
        if (!sink) {
            ++componentsWithoutSink;
            return {};
        }
        return [this, sink](const QString& line) {
            lines << line;
            sink(line);
        };
    };
    components.ics = [this, withSink](SharingLogSink sink) -> std::unique_ptr<IcsSharing> {
        return std::make_unique<ScriptedIcs>(*this, withSink(sink));
    };
    components.direct = [this, withSink](SharingLogSink sink) -> std::unique_ptr<DirectSharing> {
        // The wrapped sink is not kept; this call only counts a missing sink, and ScriptedDirect
        // writes no log lines.
        withSink(sink);
        return std::make_unique<ScriptedDirect>(*this);
    };
    components.winNat = [this, withSink](SharingLogSink sink) -> std::unique_ptr<WinNatSharing> {
        withSink(sink);
        return std::make_unique<ScriptedWinNat>(*this);
    };
    // The hotspot's sink is neither wrapped nor counted.
    components.hotspot = [this](SharingLogSink) -> std::unique_ptr<HotspotSharing> {
        return std::make_unique<ScriptedHotspot>(*this);
    };
    components.neighbours = [](QString) -> QCoro::Task<QList<DetectedConsole>> { co_return QList<DetectedConsole>(); };
    // Read each time it is called, so a test may change localAddresses after calling components();
    // interfaceNames, by contrast, is copied here.
    components.localAddresses = [this] { return localAddresses; };
    components.interfaceNames = interfaceNames;
    return components;
}

QCoro::Task<bool> ScriptedNameServer::addConsoleListener(QString address)
{
    calls << QStringLiteral("addListener ") + address;
    // A taken address is recorded as asked for but is not added to listening.
    if (taken.contains(address))
        co_return false;
    listening << address;
    co_return true;
}

void ScriptedNameServer::dropConsoleListeners()
{
    calls << QStringLiteral("drop");
    listening.clear();
}

QCoro::Task<bool> ScriptedNameServer::selfTest(QString address)
{
    calls << QStringLiteral("selfTest ") + address;
    // Passes only for an address that is being listened on and is not marked unreachable.
    co_return listening.contains(address) && !unreachable.contains(address);
}

QCoro::Task<int> ScriptedNameServer::reopenAddresses(QStringList addresses)
{
    calls << QStringLiteral("reopen");
    reopened = addresses;
    // Reports every given address as reopened.
    co_return int(addresses.size());
}

QCoro::Task<int> ScriptedNameServer::prewarmConsoleNames()
{
    calls << QStringLiteral("prewarm");
    // Always reports three names prewarmed.
    co_return 3;
}

}
