/*
 * Tests `UapiReplyReader`, which accumulates reply chunks and reports `incomplete` until two
 * consecutive line feeds arrive. It then reports `complete`, keeping bytes up to and including
 * that empty line. Past 1 MiB without an end it reports `tooLong`, and it keeps doing so.
 */
#include "tunnel/uapi_reply_reader.h"

#include <QTest>

using namespace velmora;
using State = UapiReplyReader::State;

class UapiReplyReaderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void endsAtTheEmptyLine_data()
    {
        QTest::addColumn<QByteArrayList>("chunks");
        QTest::addColumn<QString>("reply");
        QTest::newRow("one chunk") << QByteArrayList{"errno=0\n\n"} << "errno=0\n\n";
        QTest::newRow("split between the line feeds") << QByteArrayList{"a=1\nerrno=0\n", "\nrest=dropped\n\n"} << "a=1\nerrno=0\n\n";
        QTest::newRow("bytes after it dropped") << QByteArrayList{"errno=0\n\nmore\n\n"} << "errno=0\n\n";
        QTest::newRow("many chunks") << QByteArrayList{"pub", "lic_key=ab\n", "errno", "=0", "\n", "\n"} << "public_key=ab\nerrno=0\n\n";
        QTest::newRow("malformed utf-8") << QByteArrayList{"x=\xff\n\n"} << QString("x=") + QChar(0xfffd) + "\n\n";
    }

    void endsAtTheEmptyLine()
    {
        QFETCH(QByteArrayList, chunks);
        QFETCH(QString, reply);
        UapiReplyReader reader;
        for (qsizetype i = 0; i < chunks.size(); ++i)
            QCOMPARE(reader.append(chunks.at(i).toStdString()), i + 1 < chunks.size() ? State::incomplete : State::complete);
        QCOMPARE(QString::fromUtf8(reader.bytes()), reply); // decoded as the exchange decodes it
    }

    void aLoneLineFeedIsNoEnd()
    {
        UapiReplyReader reader;
        // A line feed at the very start is not treated as an empty line ending the reply.
        QCOMPARE(reader.append("\n"), State::incomplete);
        QCOMPARE(reader.append("errno=0\n"), State::incomplete);
    }

    // The loop appends 1024 lines of 1023 bytes plus a line feed, which is 1024 × 1024 = 1,048,576
    // bytes. That is exactly 1 MiB and is still accepted; one more byte is too long.
    void endlessReplyIsTooLong()
    {
        UapiReplyReader reader;
        const QByteArray line(1023, 'x');
        State state = State::incomplete;
        for (int i = 0; i < 1024 && state == State::incomplete; ++i)
            state = reader.append((line + '\n').toStdString());
        QCOMPARE(state, State::incomplete); // exactly 1 MiB is still allowed
        QCOMPARE(reader.append("y"), State::tooLong);
        // Once too long, even a proper terminator no longer completes the reply.
        QCOMPARE(reader.append("\n\n"), State::tooLong);
    }
};

QTEST_GUILESS_MAIN(UapiReplyReaderTest)
#include "uapi_reply_reader_test.moc"
