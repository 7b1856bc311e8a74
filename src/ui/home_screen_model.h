#pragma once
#include "app/shell_catalogue.h"
#include "sharing/console_detector.h"
#include "sharing/sharing_values.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// The home screen's rules over what the shell gives it: the two-line status under the orb,
// whether the orb can be tapped, the connected timer line, the console-sharing row, the
// placeholder without a game, and the orb's size in each arrangement.
class HomeScreenModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int orbState READ orbState WRITE setOrbState NOTIFY inputsChanged)
    // While a dead connection is built again: the attempt under way (0 before the first) out
    // of how many; 0 of 0 otherwise.
    Q_PROPERTY(int reconnectAttempt READ reconnectAttempt WRITE setReconnectAttempt NOTIFY inputsChanged)
    Q_PROPERTY(int reconnectAttempts READ reconnectAttempts WRITE setReconnectAttempts NOTIFY inputsChanged)
    Q_PROPERTY(QString exitId READ exitId WRITE setExitId NOTIFY inputsChanged)
    Q_PROPERTY(QString viaId READ viaId WRITE setViaId NOTIFY inputsChanged)
    Q_PROPERTY(velmora::ShellCatalogue* catalogue READ catalogue WRITE setCatalogue NOTIFY inputsChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY inputsChanged)
    Q_PROPERTY(qint64 connectedSince READ connectedSince WRITE setConnectedSince NOTIFY inputsChanged)
    Q_PROPERTY(qint64 now READ now WRITE setNow NOTIFY inputsChanged)
    // The process-wide sharing and the console detector, for the console-sharing card.
    Q_PROPERTY(velmora::SharingValues* sharingValues READ sharingValues WRITE setSharingValues NOTIFY inputsChanged)
    Q_PROPERTY(velmora::ConsoleDetector* consoleDetector READ consoleDetector WRITE setConsoleDetector NOTIFY inputsChanged)
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY inputsChanged)
    Q_PROPERTY(QString statusHint READ statusHint NOTIFY inputsChanged)
    // "accent", "muted" or "normal".
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY inputsChanged)
    Q_PROPERTY(bool orbTappable READ orbTappable NOTIFY inputsChanged)
    Q_PROPERTY(bool canChangeGame READ canChangeGame NOTIFY inputsChanged)
    // The timer line: minutes, then (when the exit server is known) the relay's name before
    // an arrow and the exit server's name.
    Q_PROPERTY(QString timerText READ timerText NOTIFY inputsChanged)
    Q_PROPERTY(QString timerRelay READ timerRelay NOTIFY inputsChanged)
    Q_PROPERTY(QString timerExit READ timerExit NOTIFY inputsChanged)
    Q_PROPERTY(QString placeholderHint READ placeholderHint NOTIFY inputsChanged)
    Q_PROPERTY(QVariantMap sharing READ sharing NOTIFY inputsChanged)
    Q_PROPERTY(QString placeholderTitle READ placeholderTitle CONSTANT)
    Q_PROPERTY(QString connectedTitle READ connectedTitle CONSTANT)
    Q_PROPERTY(QString turnOffText READ turnOffText CONSTANT)

public:
    using QObject::QObject;

    int orbState() const { return m_orbState; }
    void setOrbState(int state);
    int reconnectAttempt() const { return m_reconnectAttempt; }
    void setReconnectAttempt(int attempt);
    int reconnectAttempts() const { return m_reconnectAttempts; }
    void setReconnectAttempts(int attempts);
    QString exitId() const { return m_exitId; }
    void setExitId(const QString& id);
    QString viaId() const { return m_viaId; }
    void setViaId(const QString& id);
    ShellCatalogue* catalogue() const { return m_catalogue; }
    void setCatalogue(ShellCatalogue* catalogue);
    bool compact() const { return m_compact; }
    void setCompact(bool compact);
    qint64 connectedSince() const { return m_connectedSince; }
    void setConnectedSince(qint64 ms);
    qint64 now() const { return m_now; }
    void setNow(qint64 ms);
    SharingValues* sharingValues() const { return m_sharingValues; }
    void setSharingValues(SharingValues* values);
    ConsoleDetector* consoleDetector() const { return m_consoleDetector; }
    void setConsoleDetector(ConsoleDetector* detector);

    QString statusTitle() const;
    QString statusHint() const;
    QString statusTone() const;
    bool orbTappable() const;
    bool canChangeGame() const { return m_orbState == 0; }
    QString timerText() const;
    QString timerRelay() const;
    QString timerExit() const;
    QString placeholderHint() const;
    QVariantMap sharing() const;
    static QString placeholderTitle() { return QStringLiteral("اول بازیت را انتخاب کن"); }
    static QString connectedTitle() { return QStringLiteral("اتصالت برقراره"); }
    static QString turnOffText() { return QStringLiteral("خاموش کن"); }

    // The orb's diameter: compact 62 % of the width; wide, the available height less the
    // room the texts under it need.
    Q_INVOKABLE qreal compactOrbSize(qreal windowWidth) const;
    Q_INVOKABLE qreal wideOrbSize(qreal availableHeight, bool connected) const;

    // Whole minutes in Persian digits + " دقیقه", "همین الان" below a minute; " · " after it
    // when a server name follows.
    static QString minutesText(qint64 minutes, bool serverFollows);
    // The console-sharing card: title, subtitle, active, pill, label. The title names the
    // detected console (its label) and how it is shared while sharing runs.
    static QVariantMap sharingRow(bool active, bool hotspot, const std::optional<QString>& consoleLabel);

Q_SIGNALS:
    void inputsChanged();

private:
    bool exitChosen() const;
    bool serversListed() const;
    QString serverName(const QString& id) const;

    int m_orbState = 0;
    int m_reconnectAttempt = 0;
    int m_reconnectAttempts = 0;
    QString m_exitId;
    QString m_viaId;
    QPointer<ShellCatalogue> m_catalogue;
    bool m_compact = false;
    qint64 m_connectedSince = 0;
    qint64 m_now = 0;
    QPointer<SharingValues> m_sharingValues;
    QPointer<ConsoleDetector> m_consoleDetector;
};

}
