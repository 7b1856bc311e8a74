#pragma once
// Scripted stand-ins of the console sharing components and of the console's name server.
// Each answers from the fields of one shared script and records what was asked of it, in
// order, so a test reads what the controller did to the system.
#include "sharing/console_name_server.h"
#include "sharing/sharing_components.h"

#include <QSet>
#include <functional>
#include <QStringList>
#include <functional>
#include <chrono>
#include <memory>
#include <optional>

namespace velmora {
class SharingValues;
}

namespace velmora::test {

struct SharingScript
{
    explicit SharingScript(SharingValues& values) : values(values) {}

    SharingValues& values;

    // The plain method and the console side.
    QList<ShareableAdapter> adapters;
    bool sharedPublic = false;
    std::optional<IcsStatus> status;
    std::optional<QString> dhcpOwner;
    std::optional<QString> startError;      // startCableIcs raises SharingError with this
    QSet<QString> addressesRefused;         // assignConsoleDnsAddress gives false for these
    bool firewallOpens = true;
    bool tunnelUp = true;                   // the start-up check of a live tunnel
    std::chrono::milliseconds probeDelay{0}; // listAdapters takes this long
    std::chrono::milliseconds startDelay{0}; // startCableIcs takes this long

    // Direct sharing.
    std::optional<QString> directError;
    bool directListens = true;
    RoutedHealth directHealth = RoutedHealth::ok;
    InterfaceSnapshot directSnapshot{QStringLiteral("Disabled"), 1500, QStringLiteral("Enabled")};

    // WinNAT.
    std::optional<QString> winNatError;
    InterfaceSnapshot winNatSnapshot{QStringLiteral("Disabled"), 1500, QStringLiteral("Disabled")};
    WinNatHealth winNatHealth = WinNatHealth::pending;
    std::function<void()> onWinNatSetUp; // called as the set-up begins

    // The hotspot.
    HotspotState hotspotState = HotspotState::off;
    HotspotInfo hotspotInfo{QStringLiteral("Velmora-1234"), QStringLiteral("pass5678"), QStringLiteral("Local Area Connection* 2")};

    // Addresses of the machine (the start-up check for a leftover direct gateway).
    std::optional<QStringList> localAddresses = QStringList{QStringLiteral("127.0.0.1")};
    // The interface listing the start-up undo checks adapters against; unset: none given.
    std::function<std::optional<QStringList>()> interfaceNames;

    QStringList calls;   // "listAdapters", "startCableIcs Ethernet", "direct.tearDown Ethernet", …
    QStringList lines;   // log lines of the components with a sink
    int adapterListings = 0;
    int componentsWithoutSink = 0;

    int count(const QString& call) const { return calls.count(call); }
    bool called(const QString& prefix) const;

    SharingComponents components();
};

class ScriptedNameServer : public ConsoleNameServer
{
public:
    const void* identity() const override { return this; }
    QCoro::Task<bool> addConsoleListener(QString address) override;
    QStringList consoleAddresses() const override { return listening; }
    void dropConsoleListeners() override;
    QCoro::Task<bool> selfTest(QString address) override;
    QCoro::Task<int> reopenAddresses(QStringList addresses) override;
    QCoro::Task<int> prewarmConsoleNames() override;

    QSet<QString> taken;       // addresses another program listens on
    QSet<QString> unreachable; // listening, but no query arrives
    QStringList listening;
    QStringList calls;
    QStringList reopened;
};

}
