/*
 * Holds the orb's raw inputs set from QML and answers each derived property by calling the
 * connect_orb rules on them. Every setter ignores an unchanged value and otherwise emits
 * inputsChanged. A latency change also drives a QVariantAnimation that moves the displayed number
 * toward the new value. That number is reported through setShown and shownChanged, the signal
 * centreText notifies on. The number jumps without animating under the reduced-motion preference
 * or when countsUp says no.
 */
#include "ui/connect_orb_model.h"

#include "latency/ping_quality.h"
#include "ui/connect_orb_rules.h"
#include "ui/motion_preference.h"
#include "ui/qml_milliseconds.h"

#include <QEasingCurve>

namespace velmora {

namespace {
// Left-to-right marks keep "999+" from turning into "+999" inside right-to-left text.
const QChar kLeftToRightMark(0x200E);
}

ConnectOrbModel::ConnectOrbModel(QObject* parent)
    : QObject(parent)
{
    // Each frame rounds the animated double to the whole milliseconds that centreText shows.
    m_count.setDuration(connect_orb::kCountUpMs);
    m_count.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_count, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        setShown(qRound(value.toDouble()));
    });
}

void ConnectOrbModel::setOrbState(int state)
{
    // Out-of-range ints are clamped into the four PingOrbState values, so 7 becomes 3 and -1
    // becomes 0.
    const auto next = PingOrbState(qBound(0, state, 3));
    if (next == m_state)
        return;
    m_state = next;
    Q_EMIT inputsChanged();
}

QVariant ConnectOrbModel::latency() const { return millisecondsToVariant(m_latency); }
QVariant ConnectOrbModel::jitter() const { return millisecondsToVariant(m_jitter); }

void ConnectOrbModel::setLatency(const QVariant& latency)
{
    const auto next = millisecondsFromVariant(latency);
    if (next == m_latency)
        return;
    // The old value is kept so follow can tell whether the latency appeared, vanished or jumped.
    const auto previous = m_latency;
    m_latency = next;
    follow(previous, next);
    Q_EMIT inputsChanged();
}

void ConnectOrbModel::setJitter(const QVariant& jitter)
{
    const auto next = millisecondsFromVariant(jitter);
    if (next == m_jitter)
        return;
    m_jitter = next;
    Q_EMIT inputsChanged();
}

void ConnectOrbModel::setHistoryEmpty(bool empty)
{
    if (empty == m_historyEmpty)
        return;
    m_historyEmpty = empty;
    Q_EMIT inputsChanged();
}

void ConnectOrbModel::setTappable(bool tappable)
{
    if (tappable == m_tappable)
        return;
    m_tappable = tappable;
    Q_EMIT inputsChanged();
}

void ConnectOrbModel::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    Q_EMIT inputsChanged();
}

// A vanished latency counts down to 0 unseen, so the next one counts up from there.
void ConnectOrbModel::follow(std::optional<int> from, std::optional<int> to)
{
    const int target = to.value_or(0);
    // Stopping first means a new count starts from the number shown now, even in the middle of a
    // count.
    m_count.stop();
    // Example: 40 to 50 ms moves by only 10, so 50 shows at once; 40 to 80 ms counts up over
    // kCountUpMs.
    if (!connect_orb::countsUp(from, to) || MotionPreference::instance().reduced()) {
        setShown(target);
        return;
    }
    m_count.setStartValue(double(m_shown));
    m_count.setEndValue(double(target));
    m_count.start();
}

void ConnectOrbModel::setShown(int shown)
{
    // Frames that round to the same integer emit nothing.
    if (shown == m_shown)
        return;
    m_shown = shown;
    Q_EMIT shownChanged();
}

int ConnectOrbModel::centre() const
{
    return int(connect_orb::centre(m_state, m_latency, m_historyEmpty));
}

QString ConnectOrbModel::centreText() const
{
    return kLeftToRightMark + connect_orb::latencyText(m_shown) + kLeftToRightMark;
}

QColor ConnectOrbModel::gradeColor() const { return pingQualityColor(pingQuality(m_latency)); }
QString ConnectOrbModel::unitText() { return connect_orb::unitText(); }
QString ConnectOrbModel::jitterText() const { return connect_orb::jitterText(m_jitter); }
QString ConnectOrbModel::noAnswerText() { return connect_orb::noAnswerText(); }

qreal ConnectOrbModel::ringShare() const
{
    // The ring stays empty unless the centre shows a latency, and that case also guarantees
    // m_latency holds a value before it is dereferenced.
    if (connect_orb::centre(m_state, m_latency, m_historyEmpty) != connect_orb::Centre::latency)
        return 0;
    return connect_orb::ringShare(*m_latency);
}

// glow() is evaluated again for each of the two fields.
QColor ConnectOrbModel::glowColor() const { return connect_orb::glow(m_state, m_latency, m_tappable, m_hovered).color; }
qreal ConnectOrbModel::glowStrength() const { return connect_orb::glow(m_state, m_latency, m_tappable, m_hovered).strength; }
QColor ConnectOrbModel::powerColor() const { return connect_orb::powerIconColor(m_state, m_tappable); }
bool ConnectOrbModel::repeating() const { return connect_orb::repeating(m_state, m_latency, m_historyEmpty); }

QString ConnectOrbModel::accessibleName() const
{
    return connect_orb::accessibleLabel(m_state, m_latency, m_jitter, m_historyEmpty, m_tappable);
}

}
