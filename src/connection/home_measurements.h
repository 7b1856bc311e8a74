#pragma once
#include "latency/link_check.h"
#include "latency/target_measurement.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace velmora {

// What the home page shows while the connection is off: the check of the way to the modem
// and the latency to the selected game measured without the tunnel. Each runs at most once
// every two minutes unless forced, and never twice at once.
class HomeMeasurements : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the connection panel")
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(QVariantMap linkRow READ linkRow NOTIFY changed)
    Q_PROPERTY(QVariantMap chip READ chip NOTIFY changed)
    Q_PROPERTY(QVariantMap advice READ advice NOTIFY changed)
    Q_PROPERTY(QVariantMap preConnect READ preConnect NOTIFY changed)

public:
    struct Sources
    {
        std::function<QCoro::Task<LinkCheck>()> linkCheck;
        std::function<std::optional<QString>()> gameId;
        std::function<QString(const QString& gameId)> gameName;
        // The game's ping targets; none when there is no connection controller to ask.
        std::function<std::optional<QCoro::Task<QList<PingTarget>>>(const QString& gameId)> pingTargets;
        std::function<QCoro::Task<std::optional<TargetMeasurement>>(QList<PingTarget> targets,
                                                                     std::function<bool()> connectionActive)>
            measure;
        std::function<QDateTime()> now;
    };
    static constexpr qint64 kMinimumGapSeconds = 120;

    HomeMeasurements(Sources sources, std::function<bool()> stillOff, QObject* parent = nullptr);

    // Starts what is due; returns at once.
    void refresh(bool force);

    bool busy() const { return m_checkRunning || m_measuring; }
    bool checkRunning() const { return m_checkRunning; }
    bool measuring() const { return m_measuring; }
    const std::optional<LinkCheck>& lastCheck() const { return m_check; }
    const std::optional<QString>& measuredGame() const { return m_measuredGame; }
    bool gameHasTargets() const { return m_gameHasTargets; }
    const std::optional<TargetMeasurement>& measurement() const { return m_measurement; }
    std::optional<QDateTime> measuredAt() const { return m_measuredAt; }

    QString statusLine() const;
    QVariantMap linkRow() const;
    QVariantMap chip() const;
    QVariantMap advice() const;
    QVariantMap preConnect() const;

    QCoro::Task<> runLinkCheck();
    QCoro::Task<> runMeasurement(QString gameId);

Q_SIGNALS:
    void changed();
    // The selected game changed while its predecessor was measured.
    void gameChangedWhileMeasuring();

private:
    bool due(const std::optional<QDateTime>& last, bool force) const;

    Sources m_sources;
    std::function<bool()> m_stillOff;
    bool m_checkRunning = false;
    std::optional<LinkCheck> m_check;
    std::optional<QDateTime> m_checkedAt;
    bool m_measuring = false;
    std::optional<QString> m_measuredGame;
    bool m_gameHasTargets = false;
    std::optional<TargetMeasurement> m_measurement;
    std::optional<QDateTime> m_measuredAt;
};

}
