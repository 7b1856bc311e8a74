/*
 * Undoes sharing that an earlier run left behind, and ends the running direct and WinNAT sessions
 * on exit. Every component is made through m_components with an empty log sink, so none of these
 * steps writes a connection-log line. The start-up steps learn what to undo from the state file
 * through readRecord, which checks the stored adapter against the interface listing. The exit
 * steps take the live session from SharingValues instead. After a teardown, each step sets that
 * method's active key to false in the file and leaves its other keys in place.
 */
#include "sharing/sharing_cleanup.h"

#include "app/log_line.h"
#include "sharing/sharing_logging.h"
#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"
#include "sharing/undo_record.h"

#include <QJsonObject>

namespace velmora {

namespace {
// An address that, when found on any local interface, is taken as a sign that direct sharing ran.
const QString kDirectGateway = QStringLiteral("10.66.0.1");

// A one-key object for SharingStateFile::update, which merges it over the stored record.
QJsonObject entry(const QString& key, bool value)
{
    QJsonObject object;
    object.insert(key, value);
    return object;
}

// Gives readUndoRecord a sink for its dropped-value lines in the sharing category.
void logDropped(const QString& text)
{
    logLine(lcSharing(), text);
}
}

UndoRecord SharingCleanup::readRecord(const UndoRecordKeys& keys) const
{
    // When interfaceNames exists but its listing fails, known becomes an empty list, so every
    // stored adapter is dropped. When no interfaceNames is given at all, known stays none and the
    // adapter is checked by its name only.
    const std::optional<QStringList> interfaces =
        m_components.interfaceNames ? m_components.interfaceNames() : std::optional<QStringList>();
    // Without a listing nothing can be shown to exist: no adapter is trusted then.
    const std::optional<QStringList> known =
        m_components.interfaceNames && !interfaces ? std::optional<QStringList>(QStringList()) : interfaces;
    return readUndoRecord(m_file.load(), keys, known, logDropped);
}

SharingCleanup::SharingCleanup(SharingComponents components, SharingStateFile& file, SharingValues& values)
    : m_components(std::move(components))
    , m_file(file)
    , m_values(values)
{
}

QCoro::Task<> SharingCleanup::cleanUpLeftoverIcs()
{
    // The factory's unique_ptr converts to a shared_ptr; the empty sink keeps the component
    // silent.
    const std::shared_ptr<IcsSharing> ics = m_components.ics(SharingLogSink());
    // 1.
    m_values.setCurrentSharing(std::nullopt);
    // 2.
    const bool tunnelUp = co_await ics->dropLeftoverNatAndCheckTunnel();
    // 3. Sharing of a tunnel that is gone.
    if (tunnelUp || !co_await ics->sharingLeftBehind())
        co_return;
    // Each undo step is awaited before the next: ICS off, then the console DNS address, then the
    // console MTUs.
    co_await ics->disableAllIcs();
    co_await ics->removeConsoleDnsAddress();
    co_await ics->resetConsoleMtus();
}

QCoro::Task<> SharingCleanup::undoDirectLeftover()
{
    // 1.
    const UndoRecord stored = readRecord(UndoRecordKeys::direct());
    // 2. Without the record, an address left on an interface still means direct sharing ran.
    if (!stored.active) {
        const std::optional<QStringList> addresses =
            m_components.localAddresses ? m_components.localAddresses() : std::nullopt;
        // A failed listing or a missing address ends the step here, since nothing shows that
        // direct sharing ran.
        if (!addresses || !addresses->contains(kDirectGateway))
            co_return;
    }
    // 3.
    const std::shared_ptr<DirectSharing> direct = m_components.direct(SharingLogSink());
    // Without an active record, the adapter and snapshot may both be none; the teardown gets them
    // exactly as stored.
    co_await direct->tearDown(stored.adapter, stored.snapshot);
    // 4.
    m_file.update(entry(QStringLiteral("active"), false));
}

QCoro::Task<> SharingCleanup::undoWinNatLeftover()
{
    const UndoRecord stored = readRecord(UndoRecordKeys::winNat());
    if (!stored.active)
        co_return;
    const std::shared_ptr<WinNatSharing> winNat = m_components.winNat(SharingLogSink());
    co_await winNat->tearDown(stored.adapter, stored.snapshot);
    m_file.update(entry(QStringLiteral("winnatActive"), false));
}

QCoro::Task<> SharingCleanup::exitDirect()
{
    const std::shared_ptr<DirectSharing> direct = m_components.direct(SharingLogSink());
    direct->stopDirectWatch();
    // The watch stops even when no session runs. The session is taken before the awaited teardown,
    // so a second exit finds none and returns.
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
