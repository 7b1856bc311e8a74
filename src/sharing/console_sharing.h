#pragma once
#include "sharing/console_kind.h"
#include "sharing/console_settings.h"
#include "sharing/sharing_components.h"
#include "sharing/sharing_inputs.h"
#include "sharing/sharing_types.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace velmora {

class ConsoleDetector;
class ConsoleNameServer;
class ConsoleRouteJournal;
class SharingStateFile;
class SharingValues;
class WindowActivity;

// The controller behind the console screen: holds the screen's state, chooses between the
// sharing methods (direct, WinNAT, the plain method, the hotspot) and falls back to the
// plain method when the preferred one fails, puts the console's DNS listener on the
// console side, and keeps the preferences in the sharing state file. Sharing belongs to the
// process: closing the screen stops nothing, and opening it again adopts what runs.
class ConsoleSharing : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString mode READ modeName NOTIFY stateChanged)
    Q_PROPERTY(QVariantList adapters READ adapterList NOTIFY stateChanged)
    Q_PROPERTY(QString selectedAdapter READ selectedAdapterName NOTIFY stateChanged)
    Q_PROPERTY(bool selectedAdapterUp READ selectedAdapterUp NOTIFY stateChanged)
    Q_PROPERTY(bool preferDirect READ preferDirect NOTIFY stateChanged)
    Q_PROPERTY(bool preferWinNat READ preferWinNat NOTIFY stateChanged)
    Q_PROPERTY(bool running READ running NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap settings READ settingsMap NOTIFY stateChanged)     // empty: none
    Q_PROPERTY(QVariantMap hotspot READ hotspotMap NOTIFY stateChanged)       // empty: none
    Q_PROPERTY(QString consoleDns READ consoleDnsText NOTIFY stateChanged)    // empty: none
    Q_PROPERTY(bool dnsStarting READ dnsStarting NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY stateChanged)
    Q_PROPERTY(bool hotspotAvailable READ hotspotAvailable NOTIFY stateChanged)
    Q_PROPERTY(bool hotspotOnElsewhere READ hotspotOnElsewhere NOTIFY stateChanged)
    Q_PROPERTY(QString dhcpOwner READ dhcpOwnerText NOTIFY stateChanged)      // empty: none
    Q_PROPERTY(QString notice READ noticeText NOTIFY stateChanged)            // empty: none
    Q_PROPERTY(QString error READ errorText NOTIFY stateChanged)              // empty: none
    Q_PROPERTY(bool consoleDetected READ consoleDetected NOTIFY stateChanged)
    Q_PROPERTY(QString detectedAddress READ detectedAddress NOTIFY stateChanged)
    Q_PROPERTY(QString detectedLabel READ detectedLabel NOTIFY stateChanged)
    // From the inputs and the process-wide values.
    Q_PROPERTY(bool connected READ connected NOTIFY stateChanged)
    Q_PROPERTY(bool hasNameServer READ hasNameServer NOTIFY stateChanged)
    Q_PROPERTY(bool directOffered READ directOffered NOTIFY stateChanged)
    Q_PROPERTY(bool directShown READ directShown NOTIFY stateChanged)
    Q_PROPERTY(bool directAddressChanged READ directAddressChanged NOTIFY stateChanged)
    Q_PROPERTY(bool directAttachProblem READ directAttachProblem NOTIFY stateChanged)
    Q_PROPERTY(bool winNatShown READ winNatShown NOTIFY stateChanged)
    Q_PROPERTY(int operationsInFlight READ operationsInFlight NOTIFY stateChanged)

public:
    struct Options
    {
        std::chrono::milliseconds autoRefreshPeriod = std::chrono::seconds(4);
    };

    // `log` is the connection log; components made here write to it with their prefixes.
    ConsoleSharing(SharingComponents components, SharingLogSink log, SharingStateFile& file,
                   ConsoleRouteJournal& journal, ConsoleDetector& detector, SharingValues& values,
                   WindowActivity& activity, Options options, QObject* parent = nullptr);
    ConsoleSharing(SharingComponents components, SharingLogSink log, SharingStateFile& file,
                   ConsoleRouteJournal& journal, ConsoleDetector& detector, SharingValues& values,
                   WindowActivity& activity, QObject* parent = nullptr)
        : ConsoleSharing(std::move(components), std::move(log), file, journal, detector, values, activity,
                         Options{}, parent)
    {
    }
    ~ConsoleSharing() override;

    // The one the application uses: the system's components, the connection log, the
    // process-wide file, journal, detector and values.
    static ConsoleSharing& instance();
    static ConsoleSharing* create(QQmlEngine*, QJSEngine*);

    // The screen is shown / goes away.
    Q_INVOKABLE void open();
    Q_INVOKABLE void close();
    bool isOpen() const { return m_open; }

    // The shell handed new inputs.
    void setInputs(SharingInputs inputs);
    const SharingInputs& inputs() const { return m_inputs; }

    // The connection was built again on a new tunnel adapter: WinNAT's watch checks at once,
    // and plain sharing is shared to the new tunnel when its binding went with the old one.
    // Direct sharing is reattached by the connection itself. Runs by itself; never raises.
    void recheckAfterReconnect();

    // Rereads adapters and system state; overlapping requests give exactly one more run.
    QCoro::Task<> refresh();
    // The main switch: start or stop sharing in the current mode. A SharingError becomes
    // `error`; other errors are raised.
    QCoro::Task<> toggle();
    void selectMode(SharingMode mode);
    void selectAdapter(const ShareableAdapter& adapter);
    void setPreferDirect(bool value);
    void setPreferWinNat(bool value);

    // For the view: the same operations started without waiting.
    Q_INVOKABLE void refreshFromView();
    Q_INVOKABLE void toggleFromView();
    Q_INVOKABLE void selectModeByName(const QString& mode);
    Q_INVOKABLE void selectAdapterByName(const QString& name);
    Q_INVOKABLE void setPreferDirectFromView(bool value) { setPreferDirect(value); }
    Q_INVOKABLE void setPreferWinNatFromView(bool value) { setPreferWinNat(value); }

    // The screen state.
    SharingMode mode() const { return m_mode; }
    const QList<ShareableAdapter>& adapters() const { return m_adapters; }
    const std::optional<ShareableAdapter>& selected() const { return m_selected; }
    bool preferDirect() const { return m_preferDirect; }
    bool preferWinNat() const { return m_preferWinNat; }
    const std::optional<ConsoleSettings>& settings() const { return m_settings; }
    const std::optional<HotspotInfo>& hotspotInfo() const { return m_hotspot; }
    const std::optional<QString>& consoleDns() const { return m_consoleDns; }
    bool dnsStarting() const { return m_dnsStarting; }
    bool busy() const { return m_busy; }
    bool refreshing() const { return m_refreshing; }
    bool refreshPending() const { return m_refreshPending; }
    bool hotspotAvailable() const { return m_hotspotAvailable; }
    bool hotspotOnElsewhere() const { return m_hotspotOnElsewhere; }
    const std::optional<QString>& dhcpOwner() const { return m_dhcpOwner; }
    const std::optional<QString>& notice() const { return m_notice; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<DetectedConsole>& detectedConsole() const { return m_detected; }
    bool running() const { return m_settings.has_value() || m_hotspot.has_value(); }

    QString modeName() const;
    QVariantList adapterList() const;
    QString selectedAdapterName() const { return m_selected ? m_selected->name : QString(); }
    bool selectedAdapterUp() const { return m_selected && m_selected->up; }
    QVariantMap settingsMap() const { return m_settings ? m_settings->toVariant() : QVariantMap(); }
    QVariantMap hotspotMap() const;
    QString consoleDnsText() const { return m_consoleDns.value_or(QString()); }
    QString dhcpOwnerText() const { return m_dhcpOwner.value_or(QString()); }
    QString noticeText() const { return m_notice.value_or(QString()); }
    QString errorText() const { return m_error.value_or(QString()); }
    bool consoleDetected() const { return m_detected.has_value(); }
    QString detectedAddress() const { return m_detected ? m_detected->address : QString(); }
    QString detectedLabel() const { return m_detected ? m_detected->label() : QString(); }
    bool connected() const { return m_inputs.connected; }
    bool hasNameServer() const { return m_inputs.nameServer != nullptr; }
    bool directOffered() const { return static_cast<bool>(m_inputs.requestConsoleAllocation); }
    bool directShown() const;
    bool directAddressChanged() const;
    bool directAttachProblem() const;
    bool winNatShown() const;
    int operationsInFlight() const;

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<> refreshOnce();
    QCoro::Task<> recheckRiding();
    QCoro::Task<> autoRefresh();
    QCoro::Task<> cableToggle();
    QCoro::Task<> hotspotToggle();
    QCoro::Task<bool> startDirect(QString adapter);
    QCoro::Task<> stopDirect();
    QCoro::Task<bool> startWinNat(QString adapter);
    QCoro::Task<> stopWinNat();
    QCoro::Task<std::optional<QString>> startConsoleDns(QString adapter);
    QCoro::Task<> prewarmOnce(std::shared_ptr<ConsoleNameServer> server);
    QCoro::Task<> ensureConsoleDns();
    QCoro::Task<> reviveConsoleDns();
    QCoro::Task<> onDirectChanged();
    QCoro::Task<> onWinNatChanged();
    void onDetectorChanged();
    void startDetached(QCoro::Task<> task);
    void dropConsoleListeners();
    void selectListed(const QString& name);
    void publish() { Q_EMIT stateChanged(); }
    bool autoRefreshWanted() const;
    void log(const QString& text);

    SharingComponents m_components;
    SharingLogSink m_logSink;
    // Shared with the running steps, so a step that outlives the controller keeps them.
    std::shared_ptr<IcsSharing> m_ics;
    std::shared_ptr<DirectSharing> m_direct;
    std::shared_ptr<WinNatSharing> m_winNat;
    std::shared_ptr<HotspotSharing> m_hotspotSharing;
    SharingStateFile& m_file;
    ConsoleRouteJournal& m_journal;
    ConsoleDetector& m_detector;
    SharingValues& m_values;
    WindowActivity& m_activity;
    Options m_options;
    SharingInputs m_inputs;
    QTimer m_autoRefresh;
    QList<QMetaObject::Connection> m_listeners;
    bool m_open = false;

    SharingMode m_mode = SharingMode::cable;
    QList<ShareableAdapter> m_adapters;
    std::optional<ShareableAdapter> m_selected;
    bool m_preferDirect = false;
    bool m_preferWinNat = false;
    std::optional<ConsoleSettings> m_settings;
    std::optional<HotspotInfo> m_hotspot;
    std::optional<QString> m_consoleDns;
    bool m_dnsStarting = false;
    bool m_busy = false;
    bool m_refreshing = false;
    bool m_refreshPending = false;
    bool m_hotspotAvailable = true;
    bool m_hotspotOnElsewhere = false;
    std::optional<QString> m_dhcpOwner;
    std::optional<QString> m_notice;
    std::optional<QString> m_error;
    std::optional<DetectedConsole> m_detected;
    const void* m_prewarmedFor = nullptr;
};

}
