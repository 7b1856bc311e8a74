#pragma once
#include "api/records/faq_item.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// The questions the help page shows, one row per question. A new list is applied as
// removals, moves and insertions keyed by the question, so a row that stays keeps its
// delegate (and the tile its open state). The one row a search narrows to carries the open
// mark (`initiallyOpen`), new or not: its tile opens as the search is typed.
class FaqListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("belongs to a HelpPageModel")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { QuestionRole = Qt::UserRole + 1, AnswerRole, InitiallyOpenRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // `openQuestion`: the question whose tile opens (created open, or opened if it stays).
    void apply(const QList<FaqItem>& items, const QString& openQuestion = {});
    const QList<FaqItem>& items() const { return m_items; }

Q_SIGNALS:
    void countChanged();

private:
    struct Row
    {
        FaqItem item;
        bool initiallyOpen = false;
    };
    qsizetype indexOf(const QString& question, qsizetype from) const;

    QList<Row> m_rows;
    QList<FaqItem> m_items;
};

}
