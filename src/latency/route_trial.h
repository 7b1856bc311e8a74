#pragma once
#include "app/lingering_activity_hold.h"
#include "latency/route_order.h"
#include "latency/route_tester.h"

#include <QCoroTask>
#include <QObject>
#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

class CancelToken;
class WindowActivity;

// One dialog's trial of routes: tries them all (several at once through the engine's probe
// when it can, else one by one through a real tunnel), keeps each route's state and result,
// and keeps the window counted as active while it works. States and results stay for the
// object's life, so a second trial starts from the first one's findings.
class RouteTrial : public QObject
{
    Q_OBJECT
public:
    // How long the window stays held active after a trial has ended.
    static constexpr std::chrono::milliseconds kHoldLinger{2000};

    // Without a tester no trial can start.
    explicit RouteTrial(std::shared_ptr<RouteTester> tester, WindowActivity* activity = nullptr,
                        std::chrono::milliseconds holdLinger = kHoldLinger, QObject* parent = nullptr);
    ~RouteTrial() override;

    void setRoutes(QList<TrialRoute> routes);
    const QList<TrialRoute>& routes() const { return m_routes; }

    bool hasTester() const { return m_tester != nullptr; }
    bool running() const { return m_running; }
    bool stopping() const { return m_stopping; }
    bool disposed() const { return m_disposed; }
    bool busy() const { return m_running || m_stopping; }
    int done() const { return m_done; }
    int total() const { return m_total; }
    // The current trial's mode once the connection has answered.
    std::optional<bool> probeMode() const { return m_probeMode; }
    const RouteFindings& findings() const { return m_findings; }
    bool holdsActivity() const { return m_hold.holding(); }

    QList<TrialRoute> shownRoutes() const;
    std::optional<QString> bestRoute() const;

    // Starts trying every listed route for the game, in the shown order; false (nothing
    // happens) without a tester or game, while a trial runs or stops, or after close().
    bool startTrial(const QString& gameId);
    // Cancels the running trial; the routes being tried show as untested again, and the
    // trial is stopping until its work has returned.
    void stopTrial();
    // The dialog closes: the hold ends at once and a running trial stops at its next check.
    void close();

Q_SIGNALS:
    // Any state, result, counter or flag changed.
    void changed();

private:
    QCoro::Task<> run(std::shared_ptr<CancelToken> token, QList<TrialRoute> routes, QString gameId);
    QCoro::Task<> runWithProbe(std::shared_ptr<CancelToken> token, QList<TrialRoute> routes, QString gameId);
    QCoro::Task<> runWithTunnel(std::shared_ptr<CancelToken> token, QList<TrialRoute> routes, QString gameId);
    bool wanted(const std::shared_ptr<CancelToken>& token) const;
    void markTesting(const QString& key);
    void record(const QString& key, std::optional<int> ms);
    void finish();
    void updateHold();

    std::shared_ptr<RouteTester> m_tester;
    QList<TrialRoute> m_routes;
    RouteFindings m_findings;
    bool m_running = false;
    bool m_stopping = false;
    bool m_disposed = false;
    int m_done = 0;
    int m_total = 0;
    std::optional<QStringList> m_frozenOrder;
    std::optional<bool> m_probeMode;
    std::shared_ptr<CancelToken> m_token;
    LingeringActivityHold m_hold;
};

}
