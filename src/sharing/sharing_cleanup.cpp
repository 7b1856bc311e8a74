#include "sharing/sharing_cleanup.h"

#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"

#include <QJsonObject>

namespace velmora {

namespace {
const QString kDirectGateway = QStringLiteral("10.66.0.1");

QJsonObject entry(const QString& key, bool value)
{
    QJsonObject object;
    object.insert(key, value);
    return object;
}

std::optional<QString> textOf(const QJsonValue& value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}
}

SharingCleanup::SharingCleanup(SharingComponents components, SharingStateFile& file, SharingValues& values)
    : m_components(std::move(components))
    , m_file(file)
    , m_values(values)
{
}

QCoro::Task<> SharingCleanup::cleanUpLeftoverIcs()
{
    const std::shared_ptr<IcsSharing> ics = m_components.ics(SharingLogSink());
    // 1.
    m_values.setCurrentSharing(std::nullopt);
    // 2.
    const bool tunnelUp = co_await ics->dropLeftoverNatAndCheckTunnel();
    // 3. Sharing of a tunnel that is gone.
    if (tunnelUp || !co_await ics->sharingLeftBehind())
        co_return;
    co_await ics->disableAllIcs();
    co_await ics->removeConsoleDnsAddress();
    co_await ics->resetConsoleMtus();
}

QCoro::Task<> SharingCleanup::undoDirectLeftover()
{
    // 1.
    const QJsonObject stored = m_file.load();
    // 2. Without the record, an address left on an interface still means direct sharing ran.
    if (stored.value(QStringLiteral("active")).toBool(false) != true) {
        const std::optional<QStringList> addresses =
            m_components.localAddresses ? m_components.localAddresses() : std::nullopt;
        if (!addresses || !addresses->contains(kDirectGateway))
            co_return;
    }
    // 3.
    const std::shared_ptr<DirectSharing> direct = m_components.direct(SharingLogSink());
    co_await direct->tearDown(textOf(stored.value(QStringLiteral("adapter"))),
                              InterfaceSnapshot::fromJson(stored.value(QStringLiteral("snapshot"))));
    // 4.
    m_file.update(entry(QStringLiteral("active"), false));
}

QCoro::Task<> SharingCleanup::undoWinNatLeftover()
{
    const QJsonObject stored = m_file.load();
    if (stored.value(QStringLiteral("winnatActive")).toBool(false) != true)
        co_return;
    const std::shared_ptr<WinNatSharing> winNat = m_components.winNat(SharingLogSink());
    co_await winNat->tearDown(textOf(stored.value(QStringLiteral("winnatAdapter"))),
                              InterfaceSnapshot::fromJson(stored.value(QStringLiteral("winnatSnapshot"))));
    m_file.update(entry(QStringLiteral("winnatActive"), false));
}

QCoro::Task<> SharingCleanup::exitDirect()
{
    const std::shared_ptr<DirectSharing> direct = m_components.direct(SharingLogSink());
    direct->stopDirectWatch();
    std::optional<DirectSession> session = m_values.takeCurrentDirect();
    if (!session)
        co_return;
    co_await direct->tearDown(session->adapter, session->snapshot);
    m_file.update(entry(QStringLiteral("active"), false));
}

QCoro::Task<> SharingCleanup::exitWinNat()
{
    const std::shared_ptr<WinNatSharing> winNat = m_components.winNat(SharingLogSink());
    winNat->stopWinNatWatch();
    std::optional<WinNatSession> session = m_values.takeCurrentWinNat();
    if (!session)
        co_return;
    co_await winNat->tearDown(session->adapter, session->snapshot);
    m_file.update(entry(QStringLiteral("winnatActive"), false));
}

}
