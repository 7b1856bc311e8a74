/*
 * Checks three text helpers: compareVersions, windowsVersionText and versionDisplayText.
 * compareVersions returns -1, 0 or 1 and treats as valid only three dot-separated numeric parts of
 * at most four digits each. It ranks any valid version above an invalid one and treats two invalid
 * ones as equal. windowsVersionText relabels build 22000 and later as Windows 11, and
 * versionDisplayText tells a version not read yet apart from one that could not be read.
 */
#include "ui/version_text.h"

#include <QTest>

using namespace velmora;

class VersionTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void compare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("result");
        QTest::newRow("newer patch, two digits") << "1.2.10" << "1.2.9" << 1;
        // Parts compare as numbers, so 3 is below 10 even though "3" sorts after "10" as text.
        QTest::newRow("components compare as numbers") << "1.3.0" << "1.10.0" << -1;
        QTest::newRow("equal") << "2.0.1" << "2.0.1" << 0;
        // Surrounding spaces are trimmed before parsing.
        QTest::newRow("blanks around") << " 1.0.0 " << "1.0.0" << 0;
        // A valid version beats an invalid one, and "1.2" is invalid because it has only two
        // parts.
        QTest::newRow("two parts is invalid") << "1.0.0" << "1.2" << 1;
        QTest::newRow("empty running version is older") << "" << "0.0.1" << -1;
        QTest::newRow("both invalid") << "x" << "1.2" << 0;
        // 10000 has five digits, so a is invalid and loses to the valid b.
        QTest::newRow("five digits is invalid") << "10000.0.0" << "1.0.0" << -1;
        QTest::newRow("four parts is invalid") << "1.2.3.4" << "1.2.3" << -1;
    }

    void compare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, result);
        QCOMPARE(compareVersions(a, b), result);
    }

    void windows_data()
    {
        QTest::addColumn<QString>("os");
        QTest::addColumn<QString>("text");
        // Builds from 22000 up are reported as 11. The quotes and the 10.0 version number are
        // dropped, and the build is kept.
        QTest::newRow("eleven reported as ten") << "\"Windows 10 Pro\" 10.0 (Build 22631)" << "Windows 11 Pro (Build 22631)";
        QTest::newRow("ten stays ten") << "\"Windows 10 Home\" 10.0 (Build 19045)" << "Windows 10 Home (Build 19045)";
        QTest::newRow("build 21999 stays ten") << "\"Windows 10 Home\" 10.0 (Build 21999)" << "Windows 10 Home (Build 21999)";
        // A lower-case "build" is accepted and shown as "Build".
        QTest::newRow("no quotes") << "Windows 10 Enterprise 10.0 (build 22000)" << "Windows 11 Enterprise (Build 22000)";
        // Without a build, only the quoted name is kept.
        QTest::newRow("no build") << "\"Debian GNU/Linux 12 (bookworm)\" 6.1" << "Debian GNU/Linux 12 (bookworm)";
        // Text with no quoted name and no build is returned unchanged, and blank input becomes
        // empty.
        QTest::newRow("only a version") << "10.0" << "10.0";
        QTest::newRow("blank") << "   " << "";
    }

    void windows()
    {
        QFETCH(QString, os);
        QFETCH(QString, text);
        QCOMPARE(windowsVersionText(os), text);
    }

    void display_data()
    {
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<std::optional<QString>>("build");
        QTest::addColumn<QString>("text");
        // nullopt means the version has not been read yet, while an empty string means it was read
        // but is unknown.
        QTest::newRow("not read yet") << std::optional<QString>() << std::optional<QString>() << "…";
        QTest::newRow("unreadable") << std::optional<QString>(QString()) << std::optional<QString>() << "نامشخص";
        // The version is shown in Persian digits with the Persian decimal separator, and the build
        // appears in parentheses only when it is non-empty.
        QTest::newRow("with build") << std::optional<QString>("1.4.2") << std::optional<QString>("37") << "۱٫۴٫۲ (۳۷)";
        QTest::newRow("empty build") << std::optional<QString>("1.4.2") << std::optional<QString>(QString()) << "۱٫۴٫۲";
    }

    void display()
    {
        QFETCH(std::optional<QString>, version);
        QFETCH(std::optional<QString>, build);
        QFETCH(QString, text);
        QCOMPARE(versionDisplayText(version, build), text);
    }
};

QTEST_GUILESS_MAIN(VersionTextTest)
#include "version_text_test.moc"
