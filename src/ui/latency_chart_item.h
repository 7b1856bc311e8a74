#pragma once
#include "ui/latency_chart_scale.h"

#include <QQuickPaintedItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// The latency history as a small line chart: baseline, threshold guides, bands and ticks for
// cycles without an answer, the line coloured by the newest value's quality, the newest point.
// Newest entries are drawn on the right.
class LatencyChartItem : public QQuickPaintedItem
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LatencyChart)
    // Milliseconds and nulls, oldest first.
    Q_PROPERTY(QVariantList history READ history WRITE setHistory NOTIFY historyChanged)

public:
    explicit LatencyChartItem(QQuickItem* parent = nullptr);

    QVariantList history() const { return m_source; }
    void setHistory(const QVariantList& history);
    void setHistory(const LatencyHistory& history);

    void paint(QPainter* painter) override;

Q_SIGNALS:
    void historyChanged();

private:
    QVariantList m_source;
    LatencyHistory m_history;
};

}
