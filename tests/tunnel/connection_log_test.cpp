/*
 * Tests ConnectionLog: its line format, how recorded text is escaped, the size-based reset on
 * opening, silence when no file can be written, retry after a failed write, and reading back the
 * last sixty lines. ClockedLog passes the log lambdas for wall time and a millisecond clock, so
 * every timestamp and elapsed field is exact. Each test works inside a TempDataDir, whose
 * environment variable also steers the process-wide log.
 */
#include "support/coro_test.h"
#include "support/temp_data_dir.h"
#include "tunnel/connection_log.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace velmora;

namespace {

// A missing file reads as empty bytes, so "absent" and "empty" compare the same.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The file is truncated so that the new bytes replace any existing content completely.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A log whose clocks the test moves.
struct ClockedLog
{
    // The lambdas capture this and read wall and nowMs on every call, so a test moves time just by
    // assigning those fields. Both fields are declared before log, so they are initialised before
    // it.
    explicit ClockedLog(const QString& path)
        : log(path, [this] { return wall; }, [this] { return nowMs; })
    {
    }
    QDateTime wall{QDate(2024, 3, 5), QTime(7, 8, 9)};
    qint64 nowMs = 50'000;
    ConnectionLog log;
};

}

class ConnectionLogTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void elapsedField_data()
    {
        QTest::addColumn<qint64>("elapsedMs");
        QTest::addColumn<QString>("field");
        // The elapsed field shows seconds with one decimal, right-aligned to five characters.
        // Longer values widen the field instead of being cut.
        QTest::newRow("zero") << qint64(0) << "  0.0";
        QTest::newRow("12.34 s") << qint64(12'340) << " 12.3";
        // 12,360 ms rounds to 12.4 instead of being truncated to 12.3.
        QTest::newRow("rounds up") << qint64(12'360) << " 12.4";
        QTest::newRow("three digits") << qint64(123'400) << "123.4";
        QTest::newRow("wider than five") << qint64(1'234'500) << "1234.5";
    }
    void elapsedField()
    {
        QFETCH(qint64, elapsedMs);
        QFETCH(QString, field);
        const QDateTime wall(QDate(2024, 1, 2), QTime(23, 59, 58));
        // The layout is the wall clock as HH:mm:ss, two spaces, the elapsed field, " s", two
        // spaces, the text, then a line feed.
        QCOMPARE(ConnectionLog::formatLine(wall, elapsedMs, "x"), "23:59:58  " + field + " s  x\n");
    }

    void recordedValuesStayOnTheirLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("written");
        // Line feeds, carriage returns, escape characters and Unicode line breaks are written as
        // backslash escapes. One recorded value therefore cannot start a new log line, while plain
        // non-ASCII text is kept as it is.
        QTest::newRow("plain") << "گره exit-1" << "گره exit-1";
        QTest::newRow("line feed") << "exit-1\nroot ALL=(ALL) ALL" << "exit-1\\nroot ALL=(ALL) ALL";
        QTest::newRow("carriage return") << "a\rb" << "a\\rb";
        QTest::newRow("escape sequence") << "a\x1b[2Jb" << "a\\u001b[2Jb";
        QTest::newRow("line separator") << QString("a") + QChar(0x2028) + "b" << "a\\u2028b";
        QTest::newRow("next line") << QString("a") + QChar(0x85) + "b" << "a\\u0085b";
    }

    void recordedValuesStayOnTheirLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, written);
        test::TempDataDir dir;
        const QString path = dir.file("tunnel.log");
        ClockedLog clocked(path);
        clocked.log.section(text);
        clocked.log.line(text);
        const QList<QByteArray> lines = readAll(path).split('\n');
        // A section heading takes two lines: a timestamp with no elapsed field, then the title
        // between === markers.
        QCOMPARE(lines.size(), 4); // the heading's two lines, the line, the empty rest
        QCOMPARE(QString::fromUtf8(lines.at(1)), "=== " + written + " ===");
        QCOMPARE(QString::fromUtf8(lines.at(2)), "07:08:09    0.0 s  " + written);
    }

    void linesBeforeAndAfterASection()
    {
        test::TempDataDir dir;
        ClockedLog clocked(dir.file("tunnel.log"));
        clocked.log.line(QString::fromUtf8("پیش از همه"));
        // The section moves the elapsed origin to 60,000 ms, so the line at 72,340 shows 12.3 s.
        // Its wall time, moved 12 s forward, shows 07:08:21.
        clocked.nowMs = 60'000;
        clocked.log.section("connect");
        clocked.nowMs = 72'340;
        clocked.wall = clocked.wall.addSecs(12);
        clocked.log.line("lease ok");
        QCOMPARE(QString::fromUtf8(readAll(dir.file("tunnel.log"))),
                 QString::fromUtf8("07:08:09    0.0 s  پیش از همه\n"
                                   "07:08:09  \n=== connect ===\n"
                                   "07:08:21   12.3 s  lease ok\n"));
    }

    void startSizeDecidesReset_data()
    {
        // The size of the existing file at opening decides whether it is kept and appended to or
        // emptied. The boundary is 262,144 bytes (256 KiB), and exactly that size is kept.
        QTest::addColumn<int>("startBytes");
        QTest::addColumn<bool>("kept");
        QTest::newRow("300,000 bytes: emptied") << 300'000 << false;
        QTest::newRow("200,000 bytes: appended") << 200'000 << true;
        QTest::newRow("exactly 256 KiB: appended") << 262'144 << true;
        QTest::newRow("one byte over: emptied") << 262'145 << false;
    }
    void startSizeDecidesReset()
    {
        QFETCH(int, startBytes);
        QFETCH(bool, kept);
        test::TempDataDir dir;
        const QString path = dir.file("tunnel.log");
        const QByteArray old(startBytes, 'o');
        writeBytes(path, old);
        ClockedLog clocked(path);
        clocked.log.line("first");
        // This is the entry as written at the clocks' starting values, with 0.0 s elapsed.
        const QByteArray record = "07:08:09    0.0 s  first\n";
        QCOMPARE(readAll(path), kept ? old + record : record);
    }

    void unwritableFolderIsSilent()
    {
        test::TempDataDir dir;
        // A file where the folder should be: no one, not even root, can create the log.
        writeBytes(dir.file("blocker"), "keep");
        ConnectionLog log(dir.file("blocker/sub/tunnel.log"));
        QVERIFY(!log.hasFile());
        log.section("s");
        log.line("x");
        // Nothing was written, so there is no tail to read.
        QVERIFY(!log.readTail().has_value());
        QCOMPARE(readAll(dir.file("blocker")), QByteArray("keep"));
    }

    void withoutASupportFolderNothingIsWritten()
    {
        // The platform names no folder (Windows without APPDATA): no path, not one relative
        // to the working folder or the drive's root.
        test::TempDataDir dir;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(dir.path()));
        {
            // An empty path means no file at all. The check below confirms nothing was created
            // relative to the working folder, which has been switched to the temporary folder.
            ConnectionLog log{QString()};
            QVERIFY(!log.hasFile());
            log.section("s");
            log.line("x");
            QVERIFY(!log.readTail().has_value());
        }
        QDir::setCurrent(previous);
        QVERIFY(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    }

    void failedWriteIsRetriedByTheNextOne()
    {
        test::TempDataDir dir;
        const QString path = dir.file("tunnel.log");
        // A directory at the file's path makes the first write fail.
        QVERIFY(QDir().mkpath(path)); // a folder in the file's place makes writes fail
        ClockedLog clocked(path);
        clocked.log.line("lost");
        QVERIFY(QDir(path).removeRecursively());
        // Once the directory is gone, the next write creates the file, and the lost line is not
        // replayed.
        clocked.log.line("kept");
        QCOMPARE(readAll(path), QByteArray("07:08:09    0.0 s  kept\n"));
    }

    void tailOfAHundredLinesIsTheLastSixty()
    {
        test::TempDataDir dir;
        const QString path = dir.file("tunnel.log");
        QByteArray text;
        for (int i = 1; i <= 100; ++i)
            text += "line " + QByteArray::number(i) + "\n";
        writeBytes(path, text);
        ConnectionLog log(path);
        QStringList expected;
        // The tail keeps the last 60 lines (41 to 100), joined by line feeds without a trailing
        // one.
        for (int i = 41; i <= 100; ++i)
            expected << "line " + QString::number(i);
        QCOMPARE(log.readTail().value_or(QString()), expected.join('\n'));
    }

    void tailIsNoneForMissingOrEmptyFile()
    {
        test::TempDataDir dir;
        const QString path = dir.file("tunnel.log");
        ConnectionLog log(path);
        QVERIFY(!log.readTail().has_value());
        writeBytes(path, "");
        QVERIFY(!log.readTail().has_value());
        // Content made only of whitespace counts as empty.
        writeBytes(path, "  \n\n");
        QVERIFY(!log.readTail().has_value());
    }

    // 59 plain lines plus a two-line heading make 61 lines. The 60-line tail drops the first plain
    // line and has 59 line feeds between its lines.
    void tailCountsHeadingsAsTwoLines()
    {
        test::TempDataDir dir;
        ClockedLog clocked(dir.file("tunnel.log"));
        for (int i = 0; i < 59; ++i)
            clocked.log.line("a");
        clocked.log.section("last");
        const QString tail = clocked.log.readTail().value_or(QString());
        QCOMPARE(tail.count('\n'), 59);
        QVERIFY(tail.endsWith("07:08:09  \n=== last ==="));
    }

    void processLogLivesInTheSupportFolder()
    {
        test::TempDataDir dir;
        QVERIFY(ConnectionLog::existing() == nullptr);
        // A line logged before the log is opened still reaches the file. The opened log is the
        // same object that existing() and instance() return.
        logConnection("from sharing");
        ConnectionLog* opened = test::runTask(openConnectionLog()).value_or(nullptr);
        QVERIFY(opened != nullptr);
        QCOMPARE(opened, ConnectionLog::existing());
        QCOMPARE(opened, &ConnectionLog::instance());
        // The file sits in the folder that TempDataDir names through VELMORA_DATA_DIR.
        QVERIFY(readAll(dir.file("tunnel.log")).endsWith("s  from sharing\n"));
        QVERIFY(opened->readTail().value_or(QString()).endsWith("from sharing"));
    }
};

QTEST_GUILESS_MAIN(ConnectionLogTest)
#include "connection_log_test.moc"
