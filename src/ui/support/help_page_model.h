#pragma once
#include "api/records/faq_item.h"
#include "api/records/help_content.h"
#include "ui/support/faq_list_model.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace velmora {
class AppRoot;

// The help page: the questions (built in, then the cached and the fetched help content
// for a signed-in user), the search over them, and whether the support panel can be shown.
class HelpPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(velmora::FaqListModel* questions READ questions CONSTANT)
    Q_PROPERTY(bool nothingFound READ nothingFound NOTIFY shownChanged)
    Q_PROPERTY(bool supportAvailable READ supportAvailable CONSTANT)

public:
    struct Sources
    {
        // Both unset without a signed-in user's content client.
        std::function<HelpContent()> cachedHelp;
        std::function<QCoro::Task<HelpContent>()> fetchHelp;
        bool supportAvailable = false;
    };

    // The items whose question or answer contains the trimmed query, both sides lower-cased;
    // all of them for an empty query.
    static QList<FaqItem> filter(const QList<FaqItem>& items, const QString& query);

    // From QML: the process's root.
    explicit HelpPageModel(QObject* parent = nullptr);
    explicit HelpPageModel(Sources sources, QObject* parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString& query);
    FaqListModel* questions() { return &m_questions; }
    bool nothingFound() const { return m_questions.rowCount() == 0; }
    bool supportAvailable() const { return m_sources.supportAvailable; }
    const QList<FaqItem>& items() const { return m_items; }

    // The cached questions at once, then the fetched ones.
    Q_INVOKABLE void start();
    QCoro::Task<> load();

Q_SIGNALS:
    void queryChanged();
    void shownChanged();

private:
    static Sources sourcesOf(AppRoot* root);
    void setItems(QList<FaqItem> items);
    void refilter();

    Sources m_sources;
    QString m_query;
    QList<FaqItem> m_items;
    FaqListModel m_questions;
};

}
