/*
 * Turns a latency history into the chart's vertical range and its screen-reader summary. Both go
 * through one counting pass that separates answered cycles from missing ones. The chart's fixed
 * texts are kept here too, so the summary can reuse the placeholder.
 */
#include "ui/latency_chart_scale.h"

#include "app/persian_format.h"
#include "ui/qml_milliseconds.h"

#include <algorithm>

namespace velmora {

namespace {
// Smallest and largest answered latency, with the number of answered and unanswered entries.
struct Counts
{
    int min = 0;
    int max = 0;
    int values = 0;
    int missing = 0;
};

Counts countsOf(const LatencyHistory& history)
{
    Counts c;
    for (const auto& entry : history) {
        if (!entry) {
            ++c.missing;
            continue;
        }
        // The first value seeds min and max; for later values both are compared, so the zero
        // defaults never leak into the result.
        c.min = c.values == 0 ? *entry : std::min(c.min, *entry);
        c.max = c.values == 0 ? *entry : std::max(c.max, *entry);
        ++c.values;
    }
    return c;
}

QString digits(int value) { return toPersianDigits(QString::number(value)); }
}

LatencyHistory latencyHistoryFromVariant(const QVariantList& list)
{
    LatencyHistory history;
    history.reserve(list.size());
    for (const QVariant& entry : list)
        history.append(millisecondsFromVariant(entry));
    return history;
}

// Needs two answered values; the missing ones neither block nor count toward that.
std::optional<ChartScale> ChartScale::of(const LatencyHistory& history)
{
    const Counts c = countsOf(history);
    if (c.values < 2)
        return std::nullopt;
    ChartScale scale;
    scale.min = c.min;
    scale.max = c.max;
    scale.values = c.values;
    scale.missing = c.missing;
    // A flat line sits in the middle of a 40 ms band; a varying one gets 9 % head-room each side.
    double span = c.max - c.min;
    // For example, min 30 and max 70 give span 40, scaled to 47.2; the middle is 50, so bottom is
    // 26.4 and top is 73.6. A flat 50 gives bottom 30 and top 70.
    span = span >= 20 ? span * 1.18 : 40;
    // Clamping at zero shifts a low band up rather than shrinking it: a flat 10 gives bottom 0 and
    // top 40.
    scale.bottom = std::max(0.0, (c.max + c.min) / 2.0 - span / 2);
    scale.top = scale.bottom + span;
    return scale;
}

// Walks from the newest end, so trailing missing cycles are skipped.
std::optional<int> newestValue(const LatencyHistory& history)
{
    for (auto it = history.crbegin(); it != history.crend(); ++it) {
        if (*it)
            return *it;
    }
    return std::nullopt;
}

QString chartSummary(const LatencyHistory& history)
{
    QString text = QStringLiteral("نمودار تأخیر شبکه، ");
    const Counts c = countsOf(history);
    if (c.values == 0)
        return text + latency_chart::placeholder();
    // Dereferencing is sound here because values is at least one, so a non-empty entry exists.
    text += QStringLiteral("اکنون ") + digits(*newestValue(history)) + QStringLiteral(" میلیثانیه، ");
    text += QStringLiteral("از ") + digits(c.min) + QStringLiteral(" تا ") + digits(c.max) + QStringLiteral(" میلیثانیه");
    // The denominator is every cycle: 2 missing out of 10 cycles in total.
    if (c.missing > 0) {
        text += QStringLiteral("، ") + digits(c.missing) + QStringLiteral(" نوبت از ") + digits(c.missing + c.values)
                + QStringLiteral(" بیجواب");
    }
    return text;
}

namespace latency_chart {
QString title() { return QStringLiteral("تأخیر در چند دقیقهی اخیر"); }
QString nowCaption() { return QStringLiteral("اکنون"); }
QString placeholder() { return QStringLiteral("نمودار با چند نمونهی بعدی کشیده میشود"); }
}

}
