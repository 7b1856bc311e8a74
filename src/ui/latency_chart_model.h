/*
 * Exposes the latency chart card to QML. It keeps the history list QML writes and derives two
 * values from it, the hasScale flag and the summary text. All three are announced through the one
 * historyChanged signal. Title, caption and placeholder are fixed texts with no notifier.
 */
#pragma once
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// The latency chart card's texts and whether there is a chart to draw at all.
class LatencyChartModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList history READ history WRITE setHistory NOTIFY historyChanged)
    Q_PROPERTY(bool hasScale READ hasScale NOTIFY historyChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY historyChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString nowCaption READ nowCaption CONSTANT)
    Q_PROPERTY(QString placeholder READ placeholder CONSTANT)

public:
    using QObject::QObject;

    QVariantList history() const { return m_history; }
    void setHistory(const QVariantList& history);
    bool hasScale() const { return m_hasScale; }
    QString summary() const { return m_summary; }
    static QString title();
    static QString nowCaption();
    static QString placeholder();

Q_SIGNALS:
    void historyChanged();

private:
    QVariantList m_history;
    // Stays false until the history holds at least two values, because ChartScale::of gives none
    // below that.
    bool m_hasScale = false;
    QString m_summary;
};

}
