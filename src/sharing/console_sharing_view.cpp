// What the view reads and calls: the screen state in QML's terms and the operations
// started without waiting.
#include "sharing/console_sharing.h"

#include "sharing/sharing_values.h"

namespace velmora {

void ConsoleSharing::refreshFromView()
{
    // Starts refresh and returns at once, so a QML call never waits on the await.
    startDetached(refresh());
}

void ConsoleSharing::toggleFromView()
{
    startDetached(toggle());
}

void ConsoleSharing::selectModeByName(const QString& mode)
{
    // Any name other than "wifi" selects cable, including an empty or misspelled one.
    selectMode(mode == QLatin1String("wifi") ? SharingMode::wifi : SharingMode::cable);
}

void ConsoleSharing::selectAdapterByName(const QString& name)
{
    // An unknown name changes nothing; when names repeat, the first match wins.
    for (const ShareableAdapter& adapter : std::as_const(m_adapters)) {
        if (adapter.name == name) {
            selectAdapter(adapter);
            return;
        }
    }
}

QString ConsoleSharing::modeName() const
{
    return m_mode == SharingMode::wifi ? QStringLiteral("wifi") : QStringLiteral("cable");
}

QVariantList ConsoleSharing::adapterList() const
{
    QVariantList list;
    for (const ShareableAdapter& adapter : m_adapters)
        list << QVariantMap{{QStringLiteral("name"), adapter.name},
                            {QStringLiteral("description"), adapter.description},
                            {QStringLiteral("up"), adapter.up}};
    return list;
}

QVariantMap ConsoleSharing::hotspotMap() const
{
    // Empty map while no hotspot runs; adapter is an empty string when the hotspot reported none.
    if (!m_hotspot)
        return {};
    return {{QStringLiteral("ssid"), m_hotspot->ssid},
            {QStringLiteral("passphrase"), m_hotspot->passphrase},
            {QStringLiteral("adapter"), m_hotspot->adapter.value_or(QString())}};
}

bool ConsoleSharing::directShown() const
{
    // Needs both a session and published settings, so a session kept while the view was closed is
    // not shown.
    return m_values.currentDirect().has_value() && m_settings.has_value();
}

bool ConsoleSharing::directAddressChanged() const
{
    const auto& session = m_values.currentDirect();
    // The session is dereferenced only after directShown confirmed it has a value; sharing started
    // at address A and reallocated to B gives true, and an empty startAddress gives false.
    return directShown() && !session->startAddress.isEmpty() && session->startAddress != session->allocation.address;
}

bool ConsoleSharing::directAttachProblem() const
{
    // attach is set by reattachDirect when the backend gave no allocation after a reconnect.
    return directShown() && m_values.currentDirect()->problem == RoutedProblem::attach;
}

bool ConsoleSharing::winNatShown() const
{
    const auto& current = m_values.currentSharing();
    return current && current->winnat && m_settings.has_value();
}

int ConsoleSharing::operationsInFlight() const
{
    return m_values.sharingOperationsInFlight();
}

}
