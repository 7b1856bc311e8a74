// The command line of velmora-devserver.
#include "dev_server_options.h"

#include <QtTest>

using velmora::devserver::DevServerOptions;

class DevServerOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void defaults()
    {
        QString error;
        bool help = false;
        // parse returns something that tests as false when it fails and is otherwise read through
        // ->. On failure, error holds the message.
        const auto options = DevServerOptions::parse({QStringLiteral("velmora-devserver")}, &error, &help);
        QVERIFY2(options, qPrintable(error));
        QCOMPARE(options->host, QHostAddress(QHostAddress::LocalHost));
        // With no options given, the expected port is 0, the host is loopback, and the control
        // surface is off.
        QCOMPARE(options->port, quint16(0));
        QCOMPARE(options->seedPath, DevServerOptions::defaultSeedPath());
        QCOMPARE(options->devControl, false);
        QCOMPARE(options->revealCodes, true);
        QCOMPARE(options->longPollHoldMs, 25000);
        // An empty nodeEngine means no engine program is configured.
        QVERIFY(options->nodeEngine.isEmpty()); // real nodes only when asked for
    }

    // --no-dev-code clears revealCodes and --no-auto-support clears autoSupport.
    // --poll-hold-seconds accepts a fraction and is stored in milliseconds, so 1.5 becomes
    // longPollHoldMs 1500.
    void everyOption()
    {
        QString error;
        bool help = false;
        // The default seed path and /bin/true are used because --seed and --node-engine are both
        // checked against the file system, as the missing-file rows below show.
        const auto options = DevServerOptions::parse(
            {QStringLiteral("velmora-devserver"), QStringLiteral("--port"), QStringLiteral("8123"), QStringLiteral("--seed"),
             DevServerOptions::defaultSeedPath(), QStringLiteral("--dev-control"), QStringLiteral("--no-dev-code"),
             QStringLiteral("--no-auto-support"), QStringLiteral("--poll-hold-seconds"), QStringLiteral("1.5"),
             QStringLiteral("--host"), QStringLiteral("127.0.0.2"), QStringLiteral("--node-engine"), QStringLiteral("/bin/true")},
            &error, &help);
        QVERIFY2(options, qPrintable(error));
        QCOMPARE(options->port, quint16(8123));
        QCOMPARE(options->devControl, true);
        QCOMPARE(options->revealCodes, false);
        QCOMPARE(options->autoSupport, false);
        QCOMPARE(options->longPollHoldMs, 1500);
        QCOMPARE(options->host, QHostAddress(QStringLiteral("127.0.0.2")));
        QCOMPARE(options->nodeEngine, QStringLiteral("/bin/true"));
    }

    // Each row breaks one rule. 70000 is over quint16's 65535. "localhost" is a name rather than a
    // literal address. A hold of 0 is refused even though 1.5 is accepted. A lone word such as
    // "serve" is rejected as a stray argument.
    void badCommandLines_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("port not a number") << QStringList{"--port", "http"};
        QTest::newRow("port too large") << QStringList{"--port", "70000"};
        QTest::newRow("missing seed file") << QStringList{"--seed", "/nonexistent/seed.json"};
        QTest::newRow("host not an address") << QStringList{"--host", "localhost"};
        QTest::newRow("unknown option") << QStringList{"--turbo"};
        QTest::newRow("stray argument") << QStringList{"serve"};
        QTest::newRow("hold of zero") << QStringList{"--poll-hold-seconds", "0"};
        QTest::newRow("node engine not a program") << QStringList{"--node-engine", "/nonexistent/velmora-engine"};
    }
    void badCommandLines()
    {
        QFETCH(QStringList, arguments);
        // The program name goes first, as in every call here, so the row's first entry is read as
        // an option.
        arguments.prepend(QStringLiteral("velmora-devserver"));
        QString error;
        bool help = false;
        QVERIFY(!DevServerOptions::parse(arguments, &error, &help));
        // help stays false, which tells a bad command line apart from --help; both return no
        // options.
        QVERIFY(!help);
        QVERIFY(!error.isEmpty());
    }

    void helpIsNotAnError()
    {
        QString text;
        bool help = false;
        // --help also yields no options, but it sets help and puts the usage text in the string
        // that otherwise carries the error.
        QVERIFY(!DevServerOptions::parse({QStringLiteral("velmora-devserver"), QStringLiteral("--help")}, &text, &help));
        QVERIFY(help);
        QVERIFY(text.contains(QStringLiteral("--dev-control")));
    }
};

QTEST_GUILESS_MAIN(DevServerOptionsTest)
#include "dev_server_options_test.moc"
