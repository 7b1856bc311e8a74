#pragma once
#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

namespace velmora {

// One chart entry per monitoring cycle: milliseconds, or none for a cycle without an answer.
using LatencyHistory = QList<std::optional<int>>;

// The history as QML hands it over: ints (or numbers) and null/undefined, oldest first.
LatencyHistory latencyHistoryFromVariant(const QVariantList& list);

// The drawn vertical range of a history and the counts behind it.
struct ChartScale
{
    int min = 0;
    int max = 0;
    int values = 0;
    int missing = 0;
    double bottom = 0;
    double top = 0;

    static std::optional<ChartScale> of(const LatencyHistory& history);
};

// The last entry that is not none.
std::optional<int> newestValue(const LatencyHistory& history);

// The chart's one-line description for screen readers, in Persian digits.
QString chartSummary(const LatencyHistory& history);

namespace latency_chart {
QString title();
QString nowCaption();
QString placeholder();
}

}
