#include "support/scripted_console_source.h"

namespace velmora::test {

// Records what the console screen asks of it and hands back whatever state the test set, and
// builds sample states to show the screen in. Each call is appended to calls as one line of text,
// and setState replaces the state and emits changed, so the screen reads it again through state().
void ScriptedConsoleSource::setState(ConsoleScreenState state)
{
    m_state = std::move(state);
    Q_EMIT changed();
}

void ScriptedConsoleSource::selectMode(SharingMode mode)
{
    // Every mode other than wifi is written as cable.
    calls << QStringLiteral("selectMode ") + (mode == SharingMode::wifi ? QStringLiteral("wifi") : QStringLiteral("cable"));
}

void ScriptedConsoleSource::setPreferDirect(bool value)
{
    calls << QStringLiteral("setPreferDirect ") + (value ? QStringLiteral("true") : QStringLiteral("false"));
}

void ScriptedConsoleSource::setPreferWinNat(bool value)
{
    calls << QStringLiteral("setPreferWinNat ") + (value ? QStringLiteral("true") : QStringLiteral("false"));
}

namespace console_states {

ShareableAdapter adapter(const QString& name, bool up, const QString& description)
{
    // The aggregate takes name, description and up in that order, so the parameters are reordered
    // here.
    return {name, description, up};
}

ConsoleScreenState idleCable()
{
    ConsoleScreenState s;
    s.connected = true;
    s.nameServerGiven = true;
    s.allocationOffered = true;
    s.adapters = {adapter(QStringLiteral("Ethernet"), true),
                  adapter(QStringLiteral("Ethernet 2"), false, QStringLiteral("Intel(R) Ethernet Connection I219-V with a long device name"))};
    // Selects the first adapter, the one that is up.
    s.selectedAdapter = s.adapters.first();
    return s;
}

ConsoleScreenState runningPlain()
{
    // Each running state starts from idleCable, so it keeps both adapters with the first one
    // selected.
    ConsoleScreenState s = idleCable();
    s.settings = ConsoleSettings::icsValues(QStringLiteral("10.8.0.1"));
    s.consoleDns = QStringLiteral("192.168.137.1");
    s.detectedConsole = DetectedConsole{QStringLiteral("192.168.137.10"), QStringLiteral("a8-e3-ee-12-34-56")};
    return s;
}

ConsoleScreenState runningDirectMoved()
{
    ConsoleScreenState s = idleCable();
    s.preferDirect = true;
    ConsoleAllocation allocation;
    allocation.address = QStringLiteral("10.66.12.34");
    allocation.gateway = QStringLiteral("10.66.0.1");
    allocation.dns = QStringLiteral("10.66.0.1");
    // The allocation's address, gateway and DNS all lie in the /16 network 10.66.0.0.
    allocation.prefixLength = 16;
    s.settings = ConsoleSettings::directValues(allocation);
    s.consoleDns = QStringLiteral("10.66.0.1");
    s.directShown = true;
    s.directAddressChanged = true;
    return s;
}

ConsoleScreenState runningHotspot()
{
    ConsoleScreenState s = idleCable();
    // Only the mode, hotspot and DNS are set here; the cable adapters from idleCable stay in the
    // state.
    s.mode = SharingMode::wifi;
    s.hotspot = HotspotInfo{QStringLiteral("Velmora-4821"), QStringLiteral("kart9357"), QStringLiteral("Local Area Connection* 2")};
    s.consoleDns = QStringLiteral("192.168.137.1");
    return s;
}

}

}
