/*
 * Holds the help questions as a flat list model and applies each new list as fine-grained row
 * changes rather than a reset. apply first drops surplus rows, then walks the new order moving or
 * inserting rows, and emits dataChanged only for the roles whose values differ. rowCount and data
 * read the rows it leaves, and m_items keeps the last applied list for items().
 */
#include "ui/support/faq_list_model.h"

namespace velmora {

int FaqListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant FaqListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case QuestionRole:
        return row.item.question;
    case AnswerRole:
        return row.item.answer;
    case InitiallyOpenRole:
        return row.initiallyOpen;
    default:
        return {};
    }
}

QHash<int, QByteArray> FaqListModel::roleNames() const
{
    return {{QuestionRole, "question"}, {AnswerRole, "answer"}, {InitiallyOpenRole, "initiallyOpen"}};
}

qsizetype FaqListModel::indexOf(const QString& question, qsizetype from) const
{
    for (qsizetype i = from; i < m_rows.size(); ++i) {
        if (m_rows[i].item.question == question)
            return i;
    }
    return -1;
}

void FaqListModel::apply(const QList<FaqItem>& items, const QString& openQuestion)
{
    const int before = rowCount();
    // 1. Rows whose question is gone (or appears more often than in the new list) leave.
    QList<QString> wanted;
    for (const FaqItem& item : items)
        wanted.append(item.question);
    // Walking back from the end leaves the prefix before i untouched, so keptBefore counts the
    // original rows and the first n copies of a question wanted n times stay.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        const QString& question = m_rows[i].item.question;
        const qsizetype keptBefore = std::count_if(m_rows.cbegin(), m_rows.cbegin() + i,
                                                   [&](const Row& row) { return row.item.question == question; });
        if (keptBefore >= wanted.count(question)) {
            beginRemoveRows({}, int(i), int(i));
            m_rows.removeAt(i);
            endRemoveRows();
        }
    }
    // 2. Walk the new order: keep, move up or insert.
    for (qsizetype target = 0; target < items.size(); ++target) {
        const FaqItem& item = items[target];
        // Searching from target skips rows already placed. Trace: for rows [A,B,A] and items
        // [B,A], step 1 drops the last A; B is found at 1 and moved to 0; A is then already at 1.
        const qsizetype found = indexOf(item.question, target);
        if (found < 0) {
            beginInsertRows({}, int(target), int(target));
            m_rows.insert(target, Row{item, !openQuestion.isEmpty() && item.question == openQuestion});
            endInsertRows();
            continue;
        }
        if (found > target) {
            beginMoveRows({}, int(found), int(found), {}, int(target));
            m_rows.move(found, target);
            endMoveRows();
        }
        // Only the answer and the open mark can differ, since the row was matched by its question.
        Row& row = m_rows[target];
        QList<int> roles;
        if (row.item.answer != item.answer) {
            row.item.answer = item.answer;
            roles.append(AnswerRole);
        }
        const bool mark = !openQuestion.isEmpty() && item.question == openQuestion;
        if (row.initiallyOpen != mark) {
            row.initiallyOpen = mark;
            roles.append(InitiallyOpenRole);
        }
        if (!roles.isEmpty()) {
            const QModelIndex changed = index(int(target));
            Q_EMIT dataChanged(changed, changed, roles);
        }
    }
    m_items = items;
    // countChanged follows the row count only, not a change of content.
    if (rowCount() != before)
        Q_EMIT countChanged();
}

}
