/*
 * Adapts the process-wide ConsoleSharing controller to the screen's source interface. Each state()
 * call builds a fresh ConsoleScreenState from the controller's getters, so the screen holds a
 * value snapshot, and each control forwards to one controller method without waiting for the
 * outcome. The controller's stateChanged signal is relayed as changed, which is the screen's cue
 * to read the state again. instance() and create() hand out one shared object, so QML and C++ use
 * the same source.
 */
#include "ui/console/console_sharing_source.h"

#include "sharing/console_sharing.h"

#include <QQmlEngine>

namespace velmora {

ConsoleSharingSource::ConsoleSharingSource(ConsoleSharing& sharing, QObject* parent)
    : ConsoleScreenSource(parent)
    , m_sharing(sharing)
{
    // A signal-to-signal connection: each controller change reaches listeners of changed with no
    // code running here.
    connect(&m_sharing, &ConsoleSharing::stateChanged, this, &ConsoleScreenSource::changed);
}

ConsoleSharingSource& ConsoleSharingSource::instance()
{
    // A function-local static, built on the first call with thread-safe initialisation and never
    // deleted, so it outlives any screen that uses it.
    static ConsoleSharingSource* source = new ConsoleSharingSource(ConsoleSharing::instance()); // lives until exit
    return *source;
}

ConsoleSharingSource* ConsoleSharingSource::create(QQmlEngine*, QJSEngine*)
{
    ConsoleSharingSource* source = &instance();
    // Marks the shared instance as owned by C++, so the QML engine does not delete it when the
    // singleton is released.
    QQmlEngine::setObjectOwnership(source, QQmlEngine::CppOwnership);
    return source;
}

// Static, so a screen state can be built from any controller without constructing a source.
ConsoleScreenState ConsoleSharingSource::stateOf(const ConsoleSharing& sharing)
{
    ConsoleScreenState s;
    s.mode = sharing.mode();
    s.adapters = sharing.adapters();
    s.selectedAdapter = sharing.selected();
    s.preferDirect = sharing.preferDirect();
    s.preferWinNat = sharing.preferWinNat();
    s.settings = sharing.settings();
    s.hotspot = sharing.hotspotInfo();
    s.consoleDns = sharing.consoleDns();
    s.dnsStarting = sharing.dnsStarting();
    s.busy = sharing.busy();
    s.refreshing = sharing.refreshing();
    s.hotspotAvailable = sharing.hotspotAvailable();
    s.hotspotOnElsewhere = sharing.hotspotOnElsewhere();
    s.dhcpOwner = sharing.dhcpOwner();
    s.notice = sharing.notice();
    s.error = sharing.error();
    s.detectedConsole = sharing.detectedConsole();
    s.connected = sharing.connected();
    s.nameServerGiven = sharing.hasNameServer();
    // The screen's allocationOffered field is filled from the controller's directOffered.
    s.allocationOffered = sharing.directOffered();
    s.operationsInFlight = sharing.operationsInFlight();
    s.directShown = sharing.directShown();
    s.directAddressChanged = sharing.directAddressChanged();
    s.directAttachProblem = sharing.directAttachProblem();
    s.winNatShown = sharing.winNatShown();
    return s;
}

ConsoleScreenState ConsoleSharingSource::state() const
{
    return stateOf(m_sharing);
}

void ConsoleSharingSource::open()
{
    m_sharing.open();
}

void ConsoleSharingSource::close()
{
    m_sharing.close();
}

void ConsoleSharingSource::refresh()
{
    // The screen's refresh and toggle go to the controller's FromView entry points, not to the
    // methods of the same name.
    m_sharing.refreshFromView();
}

void ConsoleSharingSource::toggle()
{
    m_sharing.toggleFromView();
}

void ConsoleSharingSource::selectMode(SharingMode mode)
{
    m_sharing.selectMode(mode);
}

void ConsoleSharingSource::selectAdapter(const QString& name)
{
    // Adapters are chosen by name, so the screen passes only the name taken from its adapter rows.
    m_sharing.selectAdapterByName(name);
}

void ConsoleSharingSource::setPreferDirect(bool value)
{
    m_sharing.setPreferDirect(value);
}

void ConsoleSharingSource::setPreferWinNat(bool value)
{
    m_sharing.setPreferWinNat(value);
}

}
