/*
 * Checks startLogged, which starts a coroutine without awaiting it and logs any failure's message
 * under the given category, after the given prefix. init installs a message handler that keeps
 * only velmora.test messages, in a static list, and cleanup puts back the previous handler.
 */
#include "app/logged_task.h"

#include "support/coro_test.h"

#include <QCoroTimer>
#include <QLoggingCategory>
#include <QTest>
#include <stdexcept>

using namespace velmora;

Q_LOGGING_CATEGORY(lcLoggedTest, "velmora.test")

namespace {

QStringList& lines()
{
    static QStringList captured;
    return captured;
}

void capture(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QByteArrayView(context.category) == "velmora.test")
        lines().append(message);
}

// Sets *ended after 20 ms and only then throws if fail is set, so a log line can only appear after
// ended turns true.
QCoro::Task<> endLater(bool* ended, bool fail)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    *ended = true;
    if (fail)
        throw std::runtime_error("the disk was full");
}

}

class LoggedTaskTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        lines().clear();
        m_previous = qInstallMessageHandler(capture);
    }
    void cleanup() { qInstallMessageHandler(m_previous); }

    void failureIsLoggedWithItsPrefix()
    {
        bool ended = false;
        startLogged(endLater(&ended, true), lcLoggedTest(), QStringLiteral("اشتراک — "));
        QVERIFY(!ended); // started and left running, not awaited
        QVERIFY(test::waitUntil([&] { return ended; }));
        // The short wait gives the failure time to reach the log after ended is set.
        QTest::qWait(10);
        QCOMPARE(lines(), QStringList{QStringLiteral("اشتراک — the disk was full")});
    }

    void successLogsNothing()
    {
        bool ended = false;
        startLogged(endLater(&ended, false), lcLoggedTest(), QStringLiteral("اشتراک — "));
        QVERIFY(test::waitUntil([&] { return ended; }));
        QTest::qWait(10);
        // A task that ends without throwing leaves no line at all.
        QVERIFY(lines().isEmpty());
    }

private:
    QtMessageHandler m_previous = nullptr;
};

QTEST_GUILESS_MAIN(LoggedTaskTest)
#include "logged_task_test.moc"
