/*
 * Holds the process-wide sharing state as one QObject shared by C++ and QML. Each setter replaces
 * its value and always emits its signal. The take methods hand over the direct or WinNAT session
 * and clear it, emitting only when one was held. The change counters rise by one per bump until
 * reset. The operation count is raised and lowered by SharingOperation around each plain-sharing
 * or hotspot operation.
 */
#include "sharing/sharing_values.h"

#include <QQmlEngine>

namespace velmora {

SharingValues& SharingValues::instance()
{
    // Allocated on the heap and never deleted, so the reference stays valid until the process
    // exits.
    static SharingValues* values = new SharingValues(nullptr); // never freed before exit
    return *values;
}

SharingValues* SharingValues::create(QQmlEngine*, QJSEngine*)
{
    SharingValues* values = &instance();
    // With C++ ownership set, the QML engine does not delete the singleton it is handed.
    QQmlEngine::setObjectOwnership(values, QQmlEngine::CppOwnership);
    return values;
}

void SharingValues::setCurrentSharing(std::optional<SharingState> state)
{
    m_sharing = std::move(state);
    Q_EMIT currentSharingChanged();
}

void SharingValues::setCurrentDirect(std::optional<DirectSession> session)
{
    m_direct = std::move(session);
    Q_EMIT currentDirectChanged();
}

std::optional<DirectSession> SharingValues::takeCurrentDirect()
{
    std::optional<DirectSession> taken = std::move(m_direct);
    // Moving out of an optional leaves it engaged with a moved-from value, so it is reset
    // explicitly.
    m_direct.reset();
    if (taken)
        Q_EMIT currentDirectChanged();
    return taken;
}

void SharingValues::setCurrentWinNat(std::optional<WinNatSession> session)
{
    m_winNat = std::move(session);
    Q_EMIT currentWinNatChanged();
}

std::optional<WinNatSession> SharingValues::takeCurrentWinNat()
{
    std::optional<WinNatSession> taken = std::move(m_winNat);
    m_winNat.reset();
    if (taken)
        Q_EMIT currentWinNatChanged();
    return taken;
}

void SharingValues::bumpDirectChanged()
{
    // Pre-increment emits the new count: the first bump after start or reset emits 1.
    Q_EMIT directChangedBumped(++m_directChanged);
}

void SharingValues::bumpWinNatChanged()
{
    Q_EMIT winNatChangedBumped(++m_winNatChanged);
}

std::optional<QString> SharingValues::takePendingSharingNotice()
{
    std::optional<QString> taken = std::move(m_pendingNotice);
    m_pendingNotice.reset();
    return taken;
}

void SharingValues::operationStarted()
{
    Q_EMIT operationsChanged(++m_operations);
}

void SharingValues::operationEnded()
{
    // Clamped at zero, so an end without a matching start cannot make the count negative.
    m_operations = qMax(0, m_operations - 1);
    Q_EMIT operationsChanged(m_operations);
}

void SharingValues::reset()
{
    m_sharing.reset();
    m_direct.reset();
    m_winNat.reset();
    m_directChanged = 0;
    m_winNatChanged = 0;
    m_pendingNotice.reset();
    m_operations = 0;
    Q_EMIT currentSharingChanged();
    Q_EMIT currentDirectChanged();
    Q_EMIT currentWinNatChanged();
    // Every signal except the two bump signals fires once, so bound views reread their values.
    Q_EMIT operationsChanged(0);
}

}
