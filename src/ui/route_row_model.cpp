/*
 * Serves RouteRow values to QML views by role. setRows decides between a full reset and per-row
 * change signals, so delegates survive updates that keep the row order.
 */
#include "ui/route_row_model.h"

namespace velmora {

int RouteRowModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invalid root index has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RouteRowModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    const RouteRow& row = m_rows[index.row()];
    switch (role) {
    case KeyRole: return row.key;
    case TitleRole: return row.title;
    case SubtitleRole: return row.subtitle;
    case StateRole: return row.state;
    case ResultTextRole: return row.resultText;
    case ResultColorRole: return row.resultColor;
    case BestRole: return row.best;
    case SelectedRole: return row.selected;
    case BlockedRole: return row.blocked;
    default: return {};
    }
}

QHash<int, QByteArray> RouteRowModel::roleNames() const
{
    return {
        {KeyRole, "key"},
        {TitleRole, "title"},
        {SubtitleRole, "subtitle"},
        {StateRole, "routeState"},
        {ResultTextRole, "resultText"},
        {ResultColorRole, "resultColor"},
        {BestRole, "best"},
        {SelectedRole, "selected"},
        {BlockedRole, "blocked"},
    };
}

void RouteRowModel::setRows(QList<RouteRow> rows)
{
    // The rows match only when the key order is identical; a reorder, insertion or removal takes
    // the reset path.
    bool sameKeys = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameKeys && i < rows.size(); ++i)
        sameKeys = rows[i].key == m_rows[i].key;
    if (!sameKeys) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // Only rows whose fields differ raise dataChanged, e.g. one route finishing testing touches
    // one delegate.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = rows[i];
        const QModelIndex at = index(int(i));
        Q_EMIT dataChanged(at, at);
    }
}

}
