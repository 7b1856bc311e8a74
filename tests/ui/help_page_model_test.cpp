// The help page's questions: built in, then cached and fetched for a signed-in user; the
// search; the tile that opens by itself.
#include "support/coro_test.h"
#include "ui/support/help_page_model.h"

#include <QCoroTimer>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
// Builds count FAQ items whose questions are prefix followed by the index, so "cached " with 2
// gives "cached 0" and "cached 1", each with a numbered answer.
HelpContent content(int count, const QString& prefix)
{
    HelpContent c;
    for (int i = 0; i < count; ++i)
        c.faq.append(FaqItem{prefix + QString::number(i), QStringLiteral("جواب ") + QString::number(i)});
    return c;
}

// Reads the question text of every row the page's list model holds, in row order.
QStringList shown(HelpPageModel& page)
{
    QStringList out;
    FaqListModel* model = page.questions();
    for (int i = 0; i < model->rowCount(); ++i)
        out << model->data(model->index(i), FaqListModel::QuestionRole).toString();
    return out;
}

// Whether the row at that index is marked to open by itself.
bool openedAt(HelpPageModel& page, int row)
{
    return page.questions()->data(page.questions()->index(row), FaqListModel::InitiallyOpenRole).toBool();
}
}

class HelpPageModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void signedOutShowsTheBuiltInQuestions()
    {
        // Default sources: no cache, no fetch and no support, so the built-in content is all there
        // is.
        HelpPageModel page{HelpPageModel::Sources()};
        page.start();
        QCOMPARE(page.questions()->rowCount(), 8);
        QCOMPARE(page.questions()->items(), HelpContent::builtIn().faq);
        QVERIFY(!page.supportAvailable());
    }

    void cachedQuestionsFirstThenTheFetchedOnes()
    {
        HelpPageModel::Sources sources;
        sources.supportAvailable = true;
        // The cache is read when the page starts; the fetch finishes 50 ms later.
        sources.cachedHelp = [] { return content(2, "cached "); };
        sources.fetchHelp = []() -> QCoro::Task<HelpContent> {
            co_await QCoro::sleepFor(50ms);
            co_return content(5, "fetched ");
        };
        HelpPageModel page(sources);
        page.start();
        // The cached questions are shown at once, before the fetch resumes.
        QCOMPARE(shown(page), QStringList({"cached 0", "cached 1"}));
        QVERIFY(test::waitUntil([&] { return page.questions()->rowCount() == 5; }));
        // The five fetched questions replace the cached ones rather than being added to them.
        QCOMPARE(shown(page).first(), QStringLiteral("fetched 0"));
    }

    void fetchEndingAfterThePageClosedChangesNothing()
    {
        bool fetched = false;
        HelpPageModel::Sources sources;
        sources.cachedHelp = [] { return content(2, "cached "); };
        sources.fetchHelp = [&]() -> QCoro::Task<HelpContent> {
            co_await QCoro::sleepFor(50ms);
            fetched = true;
            co_return content(5, "fetched ");
        };
        {
            // The page is destroyed at the end of this block while the fetch is still sleeping.
            HelpPageModel page(sources);
            page.start();
        }
        // The fetch coroutine still runs to completion after the page is gone.
        QVERIFY(test::waitUntil([&] { return fetched; }));
        QTest::qWait(20); // the resumed load must not touch the gone page
    }

    void emptyFetchedListFindsNothing()
    {
        HelpPageModel::Sources sources;
        sources.cachedHelp = [] { return content(2, "cached "); };
        sources.fetchHelp = []() -> QCoro::Task<HelpContent> {
            HelpContent onlyLinks;
            onlyLinks.links.website = QStringLiteral("https://velmora.example");
            // Fetched content with links but no questions: the list goes empty, so nothingFound
            // turns true.
            co_return onlyLinks;
        };
        HelpPageModel page(sources);
        // Before start nothing is reported as not found.
        QVERIFY(!page.nothingFound());
        page.start();
        QVERIFY(test::waitUntil([&] { return page.nothingFound(); }));
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("questions");
        QTest::addColumn<bool>("opensItself");
        // A blank query is no search: all three questions show and none opens.
        QTest::newRow("empty") << "  " << QStringList({"Ping بالا", "با VPN چه فرقی دارد؟", "اشتراک"}) << false;
        // Trimmed and matched without regard to case, " vpn " hits only the VPN question; a single
        // result opens by itself.
        QTest::newRow("latin in another case") << " vpn " << QStringList({"با VPN چه فرقی دارد؟"}) << true;
        // This word occurs only in the third answer, so a match in an answer alone brings the
        // question in.
        QTest::newRow("answer only") << "تلگرام" << QStringList({"اشتراک"}) << true;
        // "p" is in "Ping" and in "VPN"; with two results neither opens.
        QTest::newRow("two matches") << "p" << QStringList({"Ping بالا", "با VPN چه فرقی دارد؟"}) << false;
        QTest::newRow("nothing") << "xyz" << QStringList() << false;
    }

    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, questions);
        QFETCH(bool, opensItself);
        HelpPageModel::Sources sources;
        HelpContent help;
        help.faq = {FaqItem{"Ping بالا", "سرور دیگری را امتحان کن"},
                    FaqItem{"با VPN چه فرقی دارد؟", "فقط ترافیک بازی"},
                    FaqItem{"اشتراک", "از ربات تلگرام تمدید کن"}};
        sources.cachedHelp = [help] { return help; };
        sources.fetchHelp = [help]() -> QCoro::Task<HelpContent> { co_return help; };
        HelpPageModel page(sources);
        page.start();
        // From a search that found nothing, so every tile shown is made for this query.
        page.setQuery(QStringLiteral("zzz"));
        QVERIFY(page.nothingFound());
        page.setQuery(query);
        QCOMPARE(shown(page), questions);
        // nothingFound follows whether any row is left.
        QCOMPARE(page.nothingFound(), questions.isEmpty());
        if (!questions.isEmpty())
            QCOMPARE(openedAt(page, 0), opensItself);
    }

    // The one answer left by a search opens while typing, even a tile that was shown before.
    void aSearchNarrowedToOneOpensThatTile()
    {
        HelpPageModel::Sources sources;
        // Not started: the built-in questions are already there from construction, so the query
        // filters them.
        HelpPageModel page(sources); // the built-in questions
        page.setQuery(QStringLiteral("VPN"));
        QCOMPARE(page.questions()->rowCount(), 1);
        QVERIFY(openedAt(page, 0));
    }
};

QTEST_GUILESS_MAIN(HelpPageModelTest)
#include "help_page_model_test.moc"
