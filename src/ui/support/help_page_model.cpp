/*
 * Feeds the help page's question list: it keeps the full question set, filters it by the search
 * text, and applies the result to the FaqListModel it owns. The set starts as the built-in
 * questions. start() replaces it with the cached help content and then the fetched one, when both
 * sources exist. Sources come either from the app root or are passed in directly.
 */
#include "ui/support/help_page_model.h"

#include "api/content_api.h"
#include "app/app_root.h"
#include "ui/support/support_failure.h"

#include <QPointer>

namespace velmora {

QList<FaqItem> HelpPageModel::filter(const QList<FaqItem>& items, const QString& query)
{
    // For the query "  Speed " the needle is "speed", which matches a question "Low speed?" as
    // well as an answer containing "SPEED".
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return items;
    QList<FaqItem> matches;
    for (const FaqItem& item : items) {
        if (item.question.toLower().contains(needle) || item.answer.toLower().contains(needle))
            matches.append(item);
    }
    return matches;
}

HelpPageModel::HelpPageModel(QObject* parent)
    : HelpPageModel(sourcesOf(AppRoot::instance()), parent)
{
}

HelpPageModel::HelpPageModel(Sources sources, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_items(HelpContent::builtIn().faq)
    , m_questions(this)
{
    // Fills the list with the built-in questions before any load runs.
    refilter();
}

HelpPageModel::Sources HelpPageModel::sourcesOf(AppRoot* root)
{
    Sources sources;
    // No root gives empty sources: no support panel, no callbacks, and load() keeps the built-in
    // questions.
    if (!root)
        return sources;
    sources.supportAvailable = root->services().support != nullptr;
    if (!root->services().content)
        return sources;
    // The callbacks may outlive the root; the guard makes them fall back to the built-in content
    // once it is gone.
    QPointer<AppRoot> guard(root);
    sources.cachedHelp = [guard]() {
        ContentApi* content = guard ? guard->services().content.get() : nullptr;
        return content ? content->cachedHelpContent() : HelpContent::builtIn();
    };
    sources.fetchHelp = [guard]() -> QCoro::Task<HelpContent> {
        ContentApi* content = guard ? guard->services().content.get() : nullptr;
        if (!content)
            co_return HelpContent::builtIn();
        co_return co_await content->fetchHelpContent();
    };
    return sources;
}

void HelpPageModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    refilter();
}

void HelpPageModel::setItems(QList<FaqItem> items)
{
    m_items = std::move(items);
    refilter();
}

void HelpPageModel::refilter()
{
    // shownChanged fires only when the list flips between empty and non-empty.
    const bool wasEmpty = nothingFound();
    const QList<FaqItem> shown = filter(m_items, m_query);
    // A single match of a search opens by itself.
    const QString open = !m_query.trimmed().isEmpty() && shown.size() == 1 ? shown.first().question : QString();
    m_questions.apply(shown, open);
    if (nothingFound() != wasEmpty)
        Q_EMIT shownChanged();
}

void HelpPageModel::start()
{
    load(); // not awaited; catches its own failures
}

QCoro::Task<> HelpPageModel::load()
{
    if (!m_sources.cachedHelp || !m_sources.fetchHelp)
        co_return;
    setItems(m_sources.cachedHelp().faq);
    QPointer self(this);
    // The callable is copied into the coroutine frame so it and its captures live across the await
    // even if the model is destroyed; self then stops the late update.
    const auto fetchHelp = m_sources.fetchHelp;
    std::optional<HelpContent> fetched;
    try {
        fetched = co_await fetchHelp();
    } catch (...) {
        SupportFailure::current(); // the cached questions stay
    }
    if (self && fetched)
        setItems(fetched->faq);
}

}
