#pragma once
#include "sharing/direct_session.h"
#include "sharing/sharing_types.h"
#include "sharing/winnat_session.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace velmora {

// The sharing of the whole process: what runs now, the running direct and WinNAT
// sessions, the counters that tell an open console screen about changes made behind its
// back, a notice left for it, and how many plain-sharing and hotspot operations run. Lives
// for the whole run; every change is announced.
class SharingValues : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool sharing READ sharing NOTIFY currentSharingChanged)
    Q_PROPERTY(bool hotspot READ hotspotSharing NOTIFY currentSharingChanged)
    Q_PROPERTY(bool direct READ directSharing NOTIFY currentSharingChanged)
    Q_PROPERTY(bool winnat READ winNatSharing NOTIFY currentSharingChanged)
    Q_PROPERTY(int operationsInFlight READ sharingOperationsInFlight NOTIFY operationsChanged)

public:
    static SharingValues& instance();
    static SharingValues* create(QQmlEngine*, QJSEngine*);
    // No default: QML must take the process-wide instance through create().
    explicit SharingValues(QObject* parent) : QObject(parent) {}

    const std::optional<SharingState>& currentSharing() const { return m_sharing; }
    void setCurrentSharing(std::optional<SharingState> state);

    const std::optional<DirectSession>& currentDirect() const { return m_direct; }
    void setCurrentDirect(std::optional<DirectSession> session);
    // Takes the session and leaves none.
    std::optional<DirectSession> takeCurrentDirect();

    const std::optional<WinNatSession>& currentWinNat() const { return m_winNat; }
    void setCurrentWinNat(std::optional<WinNatSession> session);
    std::optional<WinNatSession> takeCurrentWinNat();

    int directChanged() const { return m_directChanged; }
    void bumpDirectChanged();
    int winNatChanged() const { return m_winNatChanged; }
    void bumpWinNatChanged();

    // A notice for the console screen; taking it clears it.
    void setPendingSharingNotice(std::optional<QString> notice) { m_pendingNotice = std::move(notice); }
    std::optional<QString> takePendingSharingNotice();

    int sharingOperationsInFlight() const { return m_operations; }
    void operationStarted();
    void operationEnded();

    bool sharing() const { return m_sharing.has_value(); }
    bool hotspotSharing() const { return m_sharing && m_sharing->hotspot; }
    bool directSharing() const { return m_sharing && m_sharing->direct; }
    bool winNatSharing() const { return m_sharing && m_sharing->winnat; }

    // Back to the start of a run (tests).
    void reset();

Q_SIGNALS:
    void currentSharingChanged();
    void currentDirectChanged();
    void currentWinNatChanged();
    void directChangedBumped(int value);
    void winNatChangedBumped(int value);
    void operationsChanged(int inFlight);

private:
    std::optional<SharingState> m_sharing;
    std::optional<DirectSession> m_direct;
    std::optional<WinNatSession> m_winNat;
    int m_directChanged = 0;
    int m_winNatChanged = 0;
    std::optional<QString> m_pendingNotice;
    int m_operations = 0;
};

// Counts one plain-sharing or hotspot operation in flight for its scope, also when it fails.
class SharingOperation
{
public:
    explicit SharingOperation(SharingValues& values = SharingValues::instance()) : m_values(values) { m_values.operationStarted(); }
    ~SharingOperation() { m_values.operationEnded(); }
    SharingOperation(const SharingOperation&) = delete;
    SharingOperation& operator=(const SharingOperation&) = delete;

private:
    SharingValues& m_values;
};

}
