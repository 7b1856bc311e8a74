#pragma once
#include "api/records/server_node.h"
#include "latency/route_tester.h"
#include "latency/trial_route.h"

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

class RouteRowModel;
class RouteTrial;
class WindowActivity;

// The route dialog's state and texts: the routes over the server list with their trial
// states and results, the best one and the selected one, the header and the block that
// follows a running trial, and the two buttons. Made for one opening of the dialog; what
// it found is lost with it.
class RouteTrialSheet : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Inputs. From QML the connection, the current choice and the selected game are the
    // root's; the servers are the shell catalogue's server views.
    Q_PROPERTY(QVariantList servers READ servers WRITE setServers NOTIFY serversChanged)
    Q_PROPERTY(QString exitId READ exitId WRITE setExitId NOTIFY viewChanged)
    Q_PROPERTY(QString viaId READ viaId WRITE setViaId NOTIFY viewChanged)
    Q_PROPERTY(QString gameId READ gameId WRITE setGameId NOTIFY viewChanged)
    Q_PROPERTY(QString gameName READ gameName WRITE setGameName NOTIFY viewChanged)

    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY viewChanged)
    Q_PROPERTY(QString closeTooltip READ closeTooltip CONSTANT)

    Q_PROPERTY(bool running READ running NOTIFY viewChanged)
    Q_PROPERTY(bool stopping READ stopping NOTIFY viewChanged)
    Q_PROPERTY(bool infoShown READ infoShown NOTIFY viewChanged)
    Q_PROPERTY(qreal progress READ progress NOTIFY viewChanged)
    Q_PROPERTY(bool progressIndeterminate READ progressIndeterminate NOTIFY viewChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY viewChanged)
    Q_PROPERTY(QString modeText READ modeText NOTIFY viewChanged)

    Q_PROPERTY(QAbstractListModel* rows READ rows CONSTANT)
    Q_PROPERTY(int routeCount READ routeCount NOTIFY viewChanged)
    Q_PROPERTY(QString selectedKey READ selectedKey NOTIFY viewChanged)
    Q_PROPERTY(QString bestText READ bestText CONSTANT)

    Q_PROPERTY(QString chooseText READ chooseText CONSTANT)
    Q_PROPERTY(bool chooseEnabled READ chooseEnabled NOTIFY viewChanged)
    Q_PROPERTY(QString trialText READ trialText NOTIFY viewChanged)
    Q_PROPERTY(QString trialIcon READ trialIcon NOTIFY viewChanged)
    Q_PROPERTY(bool trialEnabled READ trialEnabled NOTIFY viewChanged)

public:
    // From QML: the root's connection, current choice and selected game.
    explicit RouteTrialSheet(QObject* parent = nullptr);
    // Without a tester the trial cannot start. The activity defaults to the process's.
    RouteTrialSheet(std::shared_ptr<RouteTester> tester, WindowActivity* activity,
                    std::chrono::milliseconds holdLinger = std::chrono::seconds(2), QObject* parent = nullptr);
    ~RouteTrialSheet() override;

    QVariantList servers() const { return m_views; }
    void setServers(const QVariantList& views);
    void setServerNodes(const QList<ServerNode>& servers);
    QString exitId() const { return m_exitId; }
    void setExitId(const QString& id);
    QString viaId() const { return m_viaId; }
    void setViaId(const QString& id);
    QString gameId() const { return m_gameId; }
    void setGameId(const QString& id);
    QString gameName() const { return m_gameName; }
    void setGameName(const QString& name);

    static QString title() { return QStringLiteral("انتخاب راه"); }
    QString subtitle() const;
    static QString closeTooltip() { return QStringLiteral("بستن"); }

    bool running() const;
    bool stopping() const;
    bool infoShown() const { return running() || stopping(); }
    qreal progress() const;
    bool progressIndeterminate() const;
    QString countText() const;
    QString modeText() const;

    QAbstractListModel* rows() const;
    const RouteRowModel& rowModel() const { return *m_rows; }
    int routeCount() const;
    QString selectedKey() const;
    static QString bestText() { return QStringLiteral("بهترین"); }

    static QString chooseText() { return QStringLiteral("انتخاب"); }
    bool chooseEnabled() const;
    QString trialText() const;
    QString trialIcon() const;
    bool trialEnabled() const;

    RouteTrial& trial() { return *m_trial; }

    Q_INVOKABLE void select(const QString& key);
    // Emits chosen() with the selected route and closes; does nothing while it is not allowed.
    Q_INVOKABLE void choose();
    // The trial button: starts a trial when idle, stops a running one.
    Q_INVOKABLE void toggleTrial();
    Q_INVOKABLE void startTrial();
    Q_INVOKABLE void stopTrial();
    // The dialog closes (with or without a choice).
    Q_INVOKABLE void close();

Q_SIGNALS:
    void serversChanged();
    void viewChanged();
    // The via id is empty for a direct route.
    void chosen(const QString& exitId, const QString& viaId);

private:
    void refresh();
    std::optional<TrialRoute> routeOf(const QString& key) const;

    RouteTrial* m_trial;
    RouteRowModel* m_rows;
    QVariantList m_views;
    QString m_exitId;
    QString m_viaId;
    QString m_gameId;
    QString m_gameName;
    std::optional<QString> m_picked; // the user's tap; until then the current choice
};

}
