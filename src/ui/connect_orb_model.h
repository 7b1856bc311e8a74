#pragma once
#include "connection/ping_orb_state.h"

#include <QColor>
#include <QObject>
#include <QVariant>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace velmora {

// The connect orb's inputs turned into what it draws and says: centre case and texts, the
// counted-up number, ring share and colour, glow, power icon, accessible name.
class ConnectOrbModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // PingOrbState as an int: 0 off, 1 connecting, 2 on, 3 disconnecting.
    Q_PROPERTY(int orbState READ orbState WRITE setOrbState NOTIFY inputsChanged)
    // Milliseconds, or null/undefined for none.
    Q_PROPERTY(QVariant latency READ latency WRITE setLatency NOTIFY inputsChanged)
    Q_PROPERTY(QVariant jitter READ jitter WRITE setJitter NOTIFY inputsChanged)
    Q_PROPERTY(bool historyEmpty READ historyEmpty WRITE setHistoryEmpty NOTIFY inputsChanged)
    Q_PROPERTY(bool tappable READ tappable WRITE setTappable NOTIFY inputsChanged)
    // Pointer over the orb or keyboard focus on it.
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY inputsChanged)

    // 0 latency, 1 measuring dots, 2 no answer ("—"), 3 power icon.
    Q_PROPERTY(int centre READ centre NOTIFY inputsChanged)
    Q_PROPERTY(QString centreText READ centreText NOTIFY shownChanged)
    Q_PROPERTY(QColor gradeColor READ gradeColor NOTIFY inputsChanged)
    Q_PROPERTY(QString unitText READ unitText CONSTANT)
    Q_PROPERTY(QString jitterText READ jitterText NOTIFY inputsChanged)
    Q_PROPERTY(QString noAnswerText READ noAnswerText CONSTANT)
    Q_PROPERTY(qreal ringShare READ ringShare NOTIFY inputsChanged)
    Q_PROPERTY(QColor glowColor READ glowColor NOTIFY inputsChanged)
    Q_PROPERTY(qreal glowStrength READ glowStrength NOTIFY inputsChanged)
    Q_PROPERTY(QColor powerColor READ powerColor NOTIFY inputsChanged)
    Q_PROPERTY(bool connecting READ connecting NOTIFY inputsChanged)
    Q_PROPERTY(bool repeating READ repeating NOTIFY inputsChanged)
    Q_PROPERTY(QString accessibleName READ accessibleName NOTIFY inputsChanged)

public:
    explicit ConnectOrbModel(QObject* parent = nullptr);

    int orbState() const { return int(m_state); }
    void setOrbState(int state);
    QVariant latency() const;
    void setLatency(const QVariant& latency);
    QVariant jitter() const;
    void setJitter(const QVariant& jitter);
    bool historyEmpty() const { return m_historyEmpty; }
    void setHistoryEmpty(bool empty);
    bool tappable() const { return m_tappable; }
    void setTappable(bool tappable);
    bool hovered() const { return m_hovered; }
    void setHovered(bool hovered);

    int centre() const;
    // The counted-up number, kept left to right inside right-to-left text.
    QString centreText() const;
    int shownLatency() const { return m_shown; }
    bool countingUp() const { return m_count.state() == QAbstractAnimation::Running; }
    QColor gradeColor() const;
    static QString unitText();
    QString jitterText() const;
    static QString noAnswerText();
    qreal ringShare() const;
    QColor glowColor() const;
    qreal glowStrength() const;
    QColor powerColor() const;
    bool connecting() const { return m_state == PingOrbState::connecting; }
    bool repeating() const;
    QString accessibleName() const;

Q_SIGNALS:
    void inputsChanged();
    void shownChanged();

private:
    void follow(std::optional<int> from, std::optional<int> to);
    void setShown(int shown);

    PingOrbState m_state = PingOrbState::off;
    std::optional<int> m_latency;
    std::optional<int> m_jitter;
    bool m_historyEmpty = true;
    bool m_tappable = false;
    bool m_hovered = false;
    int m_shown = 0;
    QVariantAnimation m_count;
};

}
