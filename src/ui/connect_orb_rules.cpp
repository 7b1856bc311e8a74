/*
 * Pure functions that decide what the connect orb shows from its state, latency, jitter and flags.
 * They cover the centre case, the ring share, texts with Persian digits, the glow, the power icon
 * colour, whether the looping animation runs, and the screen-reader label. None keeps state, so
 * equal inputs give equal results.
 */
#include "ui/connect_orb_rules.h"

#include "latency/ping_quality.h"
#include "app/persian_format.h"

#include <cstdlib>

namespace velmora::connect_orb {

namespace {
const QColor kAccent(0x38, 0xF5, 0xB0);
const QColor kNeutral(0x8C, 0x96, 0xB4);
const QColor kNearWhite(0xFA, 0xFA, 0xFA);
constexpr qreal kDimmedAlpha = 0.34;

QString digits(int value) { return toPersianDigits(QString::number(value)); }
}

Centre centre(PingOrbState state, std::optional<int> latency, bool historyEmpty)
{
    if (state != PingOrbState::on)
        return Centre::power;
    if (latency)
        return Centre::latency;
    return historyEmpty ? Centre::measuring : Centre::noAnswer;
}

qreal ringShare(int latencyMs)
{
    // Negative latencies count as 0. Each band is linear and meets the next at its edge: 0 gives
    // 1, 40 gives 0.75, 80 gives 0.5, 150 gives 0.25 and 400 gives 0.04. For example, 60 ms gives
    // 0.625.
    const qreal a = qMax(0, latencyMs);
    if (a < 40)
        return 1.0 - 0.25 * a / 40.0;
    if (a < 80)
        return 0.75 - 0.25 * (a - 40) / 40.0;
    if (a < 150)
        return 0.5 - 0.25 * (a - 80) / 70.0;
    if (a < 400)
        return 0.25 - 0.21 * (a - 150) / 250.0;
    return 0.04;
}

QString latencyText(int latencyMs)
{
    // 999 still shows as itself; anything from 1000 up is capped.
    if (latencyMs >= 1000)
        return toPersianDigits(QStringLiteral("999+"));
    return toPersianDigits(QString::number(latencyMs));
}

QString jitterText(std::optional<int> jitter)
{
    if (!jitter)
        return {};
    return QStringLiteral("جیتر ") + toPersianDigits(QString::number(*jitter));
}

QString unitText() { return QStringLiteral("میلیثانیه"); }
QString noAnswerText() { return QStringLiteral("—"); }

bool countsUp(std::optional<int> from, std::optional<int> to)
{
    // Appearing or vanishing always counts; two empty values never do. For example, 30 to 46 moves
    // 16 and counts, while 30 to 45 does not.
    if (from.has_value() != to.has_value())
        return true;
    return from && std::abs(*to - *from) > 15;
}

Glow glow(PingOrbState state, std::optional<int> latency, bool tappable, bool hovered)
{
    // A connected orb glows in its ping-quality colour at a fixed strength, whatever the hover.
    if (state == PingOrbState::on)
        return {pingQualityColor(pingQuality(latency)), 0.24};
    if (state == PingOrbState::off && !tappable)
        return {kNeutral, 0.06};
    // Connecting, disconnecting and a tappable off orb share the neutral glow, which is brighter
    // only when tappable and hovered.
    return {kNeutral, tappable && hovered ? 0.19 : 0.14};
}

QColor powerIconColor(PingOrbState state, bool tappable)
{
    if (state == PingOrbState::connecting)
        return kAccent;
    if (!tappable) {
        QColor dimmed = kNearWhite;
        dimmed.setAlphaF(kDimmedAlpha);
        return dimmed;
    }
    return kNearWhite;
}

bool repeating(PingOrbState state, std::optional<int> latency, bool historyEmpty)
{
    return state == PingOrbState::connecting || centre(state, latency, historyEmpty) == Centre::measuring;
}

QString accessibleLabel(PingOrbState state, std::optional<int> latency, std::optional<int> jitter,
                        bool historyEmpty, bool tappable)
{
    // Every state but on returns here; on falls through to the latency sentence.
    switch (state) {
    case PingOrbState::off:
        return tappable ? QStringLiteral("روشن کردن اتصال") : QStringLiteral("روشن کردن اتصال، فعلاً در دسترس نیست");
    case PingOrbState::connecting:
        return tappable ? QStringLiteral("در حال اتصال، برای لغو فعال کن") : QStringLiteral("در حال اتصال");
    case PingOrbState::disconnecting:
        return QStringLiteral("در حال قطع کردن");
    case PingOrbState::on:
        break;
    }
    if (!latency) {
        return historyEmpty ? QStringLiteral("اتصال برقرار است، تأخیر در حال اندازهگیری")
                            : QStringLiteral("اتصال برقرار است، ولی جوابی از تونل نیامد");
    }
    QString label = QStringLiteral("تأخیر ") + digits(*latency) + QStringLiteral(" میلیثانیه");
    if (jitter)
        label += QStringLiteral("، جیتر ") + digits(*jitter) + QStringLiteral(" میلیثانیه، ");
    else
        label += QStringLiteral("، ");
    return label + QStringLiteral("کیفیت ") + pingQualityLabel(pingQuality(latency));
}

}
