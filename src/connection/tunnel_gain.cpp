/*
 * Turns the latencies measured before and through the tunnel into a kind, a Persian line and a
 * colour for the screen.
 */
#include "connection/tunnel_gain.h"

#include "latency/monitor_palette.h"
#include "app/persian_format.h"

namespace velmora {

TunnelGain TunnelGain::of(std::optional<int> directMs, std::optional<int> tunnelMs)
{
    TunnelGain gain;
    // A missing direct value is checked first, so both missing also read as noDirect.
    if (!directMs) {
        gain.kind = Kind::noDirect;
        gain.text = QStringLiteral("پیش از اتصال اندازه گرفته نشد");
        gain.color = MonitorPalette::grey();
        return gain;
    }
    if (!tunnelMs) {
        gain.kind = Kind::measuring;
        gain.text = QStringLiteral("در حال سنجش…");
        gain.color = MonitorPalette::grey();
        return gain;
    }
    gain.savedMs = *directMs - *tunnelMs;
    // Direct 40 against tunnel 31 saves 9, past the 2 ms band, so faster; 40 against 41 gives -1,
    // equal; 40 against 45 gives -5, slower.
    if (gain.savedMs > kEqualWithinMs) {
        gain.kind = Kind::faster;
        gain.text = toPersianDigits(QString::number(gain.savedMs)) + QStringLiteral(" میلی‌ثانیه کمتر از مسیر مستقیم");
        gain.color = MonitorPalette::green();
    } else if (gain.savedMs < -kEqualWithinMs) {
        gain.kind = Kind::slower;
        gain.text = QStringLiteral("مسیر مستقیم سریع‌تر است");
        gain.color = MonitorPalette::amber();
    } else {
        gain.kind = Kind::equal;
        gain.text = QStringLiteral("هم‌اندازه‌ی مسیر مستقیم");
        gain.color = MonitorPalette::lightGrey();
    }
    return gain;
}

}
