// The question rows keep their identity across new lists: a question that stays is never
// removed and re-inserted, so its tile keeps its open state.
#include "ui/support/faq_list_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace velmora;

namespace {
QList<FaqItem> items(const QString& letters)
{
    QList<FaqItem> out;
    for (QChar c : letters)
        out.append(FaqItem{QString(c), QStringLiteral("answer ") + c});
    return out;
}

QString rows(const FaqListModel& model)
{
    QString out;
    for (int i = 0; i < model.rowCount(); ++i)
        out += model.data(model.index(i), FaqListModel::QuestionRole).toString();
    return out;
}
}

class FaqListModelTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void appliesAnyNewOrderKeepingRowsThatStay_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("removals");
        QTest::newRow("filter down") << "abcdef" << "bd" << 4;
        QTest::newRow("filter back up") << "bd" << "abcdef" << 0;
        QTest::newRow("reordered") << "abcd" << "dcba" << 0;
        QTest::newRow("mixed") << "abcd" << "ecxa" << 2;
        QTest::newRow("all gone") << "abc" << "" << 3;
        QTest::newRow("from nothing") << "" << "abc" << 0;
        QTest::newRow("duplicate questions") << "aab" << "aba" << 0;
        QTest::newRow("fewer duplicates") << "aaab" << "ab" << 2;
    }

    void appliesAnyNewOrderKeepingRowsThatStay()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, removals);
        FaqListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.apply(items(from));
        QSignalSpy removedRows(&model, &QAbstractItemModel::rowsRemoved);
        model.apply(items(to));
        QCOMPARE(rows(model), to);
        QCOMPARE(int(removedRows.size()), removals);
    }

    void theOneRowToOpenCarriesTheMark()
    {
        FaqListModel model;
        model.apply(items("abc"));
        // "b" stays as it is; "x" is new and is the one to open.
        model.apply(items("bx"), QStringLiteral("x"));
        QCOMPARE(model.data(model.index(0), FaqListModel::InitiallyOpenRole).toBool(), false);
        QCOMPARE(model.data(model.index(1), FaqListModel::InitiallyOpenRole).toBool(), true);
        // A search narrowed to a row that already stood there opens it too, as it is typed.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.apply(items("b"), QStringLiteral("b"));
        QCOMPARE(model.data(model.index(0), FaqListModel::InitiallyOpenRole).toBool(), true);
        QCOMPARE(changed.size(), 1);
        QVERIFY(changed.at(0).at(2).value<QList<int>>().contains(FaqListModel::InitiallyOpenRole));
        // Widening the search again takes the mark away; the tile keeps its own state.
        model.apply(items("ab"));
        QCOMPARE(model.data(model.index(1), FaqListModel::InitiallyOpenRole).toBool(), false);
    }

    void changedAnswerOfAStayingQuestionIsUpdated()
    {
        FaqListModel model;
        model.apply(items("ab"));
        QList<FaqItem> next = items("ab");
        next[1].answer = QStringLiteral("new");
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.apply(next);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(model.data(model.index(1), FaqListModel::AnswerRole).toString(), QStringLiteral("new"));
    }
};

QTEST_GUILESS_MAIN(FaqListModelTest)
#include "faq_list_model_test.moc"
