#pragma once
// A console screen source whose state the test sets: the states the system cannot be
// brought into here (direct, WinNAT, the hotspot), and every call recorded in order.
#include "ui/console/console_screen_source.h"

#include <QStringList>

namespace velmora::test {

class ScriptedConsoleSource : public ConsoleScreenSource
{
    Q_OBJECT

public:
    using ConsoleScreenSource::ConsoleScreenSource;

    ConsoleScreenState state() const override { return m_state; }
    void setState(ConsoleScreenState state);

    void open() override { calls << QStringLiteral("open"); }
    void close() override { calls << QStringLiteral("close"); }
    void refresh() override { calls << QStringLiteral("refresh"); }
    void toggle() override { calls << QStringLiteral("toggle"); }
    void selectMode(SharingMode mode) override;
    void selectAdapter(const QString& name) override { calls << QStringLiteral("selectAdapter ") + name; }
    void setPreferDirect(bool value) override;
    void setPreferWinNat(bool value) override;

    QStringList calls; // "open", "toggle", "selectMode wifi", "selectAdapter Ethernet", "setPreferDirect true", …

private:
    ConsoleScreenState m_state;
};

// Sample states for the screen's tests and renders.
namespace console_states {
ShareableAdapter adapter(const QString& name, bool up, const QString& description = QStringLiteral("Realtek PCIe GbE Family Controller"));
// Connected, cable, two adapters (the first up and selected), nothing runs.
ConsoleScreenState idleCable();
// Plain sharing runs on the first adapter with the console's DNS up.
ConsoleScreenState runningPlain();
// Direct sharing runs; the console's address changed after a reconnect.
ConsoleScreenState runningDirectMoved();
// The hotspot runs with its network and DNS.
ConsoleScreenState runningHotspot();
}

}
