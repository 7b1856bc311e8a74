/*
 * Parses the history QML sets, derives from it whether a chart can be scaled and the spoken
 * summary, and announces both through historyChanged.
 */
#include "ui/latency_chart_model.h"

#include "ui/latency_chart_scale.h"

namespace velmora {

void LatencyChartModel::setHistory(const QVariantList& history)
{
    // The summary test lets the first call through even with an equal, empty list, because
    // chartSummary never returns empty text.
    if (history == m_history && !m_summary.isEmpty())
        return;
    m_history = history;
    const LatencyHistory entries = latencyHistoryFromVariant(history);
    m_hasScale = ChartScale::of(entries).has_value();
    m_summary = chartSummary(entries);
    Q_EMIT historyChanged();
}

QString LatencyChartModel::title() { return latency_chart::title(); }
QString LatencyChartModel::nowCaption() { return latency_chart::nowCaption(); }
QString LatencyChartModel::placeholder() { return latency_chart::placeholder(); }

}
