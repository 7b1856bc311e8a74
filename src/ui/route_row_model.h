#pragma once
#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QString>

namespace velmora {

// One line of the route list as the dialog draws it.
struct RouteRow
{
    QString key;
    QString title;
    QString subtitle;
    QString state;       // the RouteState's name
    QString resultText;  // empty while testing (a spinner shows instead)
    QColor resultColor;
    bool best = false;
    bool selected = false;
    bool blocked = false;

    bool operator==(const RouteRow&) const = default;
};

// The route list for QML. Rows that only change their contents are updated in place, so a
// row's spinner keeps turning while other routes report; a new order resets the list.
class RouteRowModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        TitleRole,
        SubtitleRole,
        StateRole,
        ResultTextRole,
        ResultColorRole,
        BestRole,
        SelectedRole,
        BlockedRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<RouteRow>& rows() const { return m_rows; }
    void setRows(QList<RouteRow> rows);

private:
    QList<RouteRow> m_rows;
};

}
