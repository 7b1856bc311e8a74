/*
 * Tests `AboutPage`, which takes its data from injected `Sources`: package info, OS text, latest
 * release, help content and a link opener. After `start`, the check compares the running and
 * released versions numerically. It then either emits `updateAvailable` with the release, or posts
 * a single notice through `Notices` for no update, no release, failure or being signed out. Help
 * links load asynchronously in a fixed order, and a failed link posts a notice naming its label.
 */
#include "app/notices.h"
#include "support/coro_test.h"
#include "ui/about_page.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

using namespace velmora;
using namespace std::chrono_literals;

namespace {
// A configurable fake whose `sources()` callbacks read its fields at call time, so changes made
// after building the page still apply.
struct Backend
{
    std::optional<platform::PackageInfo> package = platform::PackageInfo{"1.2.10", ""};
    std::optional<Release> release;
    bool releaseFails = false;
    bool signedIn = true;
    HelpContent help;
    QStringList opened;
    bool openResult = true;

    AboutPage::Sources sources()
    {
        AboutPage::Sources s;
        // Every callback captures `this`, so the `Backend` must outlive any page built from it.
        s.packageInfo = [this] { return package; };
        s.osText = "\"Windows 10 Pro\" 10.0 (Build 22631)";
        // When signed out, `latestRelease` is left empty, which the page treats as signed out.
        if (signedIn) {
            s.latestRelease = [this]() -> QCoro::Task<std::optional<Release>> {
                if (releaseFails)
                    throw std::runtime_error("timed out");
                auto copy = release; // a member would be moved out
                co_return copy;
            };
        }
        s.helpContent = [this]() -> QCoro::Task<HelpContent> {
            HelpContent copy = help; // a member would be moved out
            co_return copy;
        };
        s.openLink = [this](const QString& url) {
            opened.append(url);
            return openResult;
        };
        return s;
    }
};

Release releaseOf(const QString& version)
{
    Release r;
    r.version = version;
    r.notes = "رفع اشکال";
    r.downloadUrl = "https://velmora.example/download";
    return r;
}
}

class AboutPageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void updateCheck_data()
    {
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("latest"); // empty: no release; "fail": the call fails
        QTest::addColumn<QString>("notice"); // empty: the dialog opens
        // The running `1.2.10` is newer than `1.2.9` when the parts are compared as numbers.
        QTest::newRow("running is newer") << "1.2.10" << "1.2.9" << "همین حالا آخرین نسخه را داری.";
        // `1.10.0` beats `1.3.0` numerically although it sorts lower as text, so the dialog opens.
        QTest::newRow("numbers, not text") << "1.3.0" << "1.10.0" << "";
        // A release with only two parts never counts as newer, even against `0.0.1`.
        QTest::newRow("two-part release is never newer") << "0.0.1" << "1.2" << "همین حالا آخرین نسخه را داری.";
        QTest::newRow("no release") << "1.0.0" << "" << "نسخهی تازهای منتشر نشده.";
        QTest::newRow("call fails") << "1.0.0" << "fail" << "به سرور وصل نشدیم. دوباره تلاش کن.";
    }

    void updateCheck()
    {
        QFETCH(QString, running);
        QFETCH(QString, latest);
        QFETCH(QString, notice);
        Backend backend;
        backend.package = platform::PackageInfo{running, ""};
        backend.releaseFails = latest == "fail";
        if (!latest.isEmpty() && !backend.releaseFails)
            backend.release = releaseOf(latest);
        AboutPage page(backend.sources());
        // `start` reads the package info that the check compares against.
        page.start();
        // The spies are created after `start`, so only notices from the check are counted.
        QSignalSpy notices(&Notices::instance(), &Notices::posted);
        QSignalSpy dialog(&page, &AboutPage::updateAvailable);
        QVERIFY(test::runVoidTask(page.checkNow()));
        QVERIFY(!page.checking());
        // After the check, the button text returns to its idle label.
        QCOMPARE(page.checkText(), QStringLiteral("آخرین نسخه"));
        if (notice.isEmpty()) {
            QCOMPARE(notices.count(), 0);
            QCOMPARE(dialog.count(), 1);
            const QVariantMap shown = dialog.at(0).at(0).toMap();
            QCOMPARE(shown.value("versionText").toString(), QStringLiteral("۱٫۱۰٫۰")); // as the about page writes versions
            QCOMPARE(shown.value("downloadUrl").toString(), QStringLiteral("https://velmora.example/download"));
        } else {
            QCOMPARE(dialog.count(), 0);
            QCOMPARE(notices.count(), 1);
            QCOMPARE(notices.at(0).at(0).toString(), notice);
        }
    }

    void unreadablePackageCountsAsOlder()
    {
        Backend backend;
        backend.package.reset();
        backend.release = releaseOf("0.0.1");
        AboutPage page(backend.sources());
        // Before `start`, the version shows a placeholder; afterwards an unreadable package shows
        // a different label.
        QCOMPARE(page.versionText(), QStringLiteral("…"));
        page.start();
        QCOMPARE(page.versionText(), QStringLiteral("نامشخص"));
        QSignalSpy dialog(&page, &AboutPage::updateAvailable);
        QVERIFY(test::runVoidTask(page.checkNow()));
        // An unknown running version counts as older than any release, so the dialog opens.
        QCOMPARE(dialog.count(), 1);
    }

    void signedOutCheckSaysSo()
    {
        Backend backend;
        backend.signedIn = false;
        AboutPage page(backend.sources());
        page.start();
        QSignalSpy notices(&Notices::instance(), &Notices::posted);
        // When signed out, the notice is posted synchronously and no check starts.
        page.checkForUpdate();
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("برای بررسی باید وارد حسابت شده باشی."));
        QVERIFY(!page.checking());
    }

    void checkingShowsWhileTheCallRuns()
    {
        Backend backend;
        AboutPage::Sources sources = backend.sources();
        bool release = false;
        // The release call waits until the test sets the flag, so the checking state can be
        // observed.
        sources.latestRelease = [&]() -> QCoro::Task<std::optional<Release>> {
            while (!release)
                co_await QCoro::sleepFor(10ms);
            co_return std::nullopt;
        };
        AboutPage page(sources);
        page.start();
        page.checkForUpdate();
        QVERIFY(page.checking());
        QCOMPARE(page.checkText(), QStringLiteral("در حال بررسی…"));
        release = true;
        QVERIFY(test::waitUntil([&] { return !page.checking(); }));
    }

    void linksInOrderAndOnlyTheGivenOnes()
    {
        Backend backend;
        backend.help.links.website = "https://velmora.example";
        AboutPage page(backend.sources());
        page.start();
        // Help content arrives asynchronously after `start`.
        QVERIFY(test::waitUntil([&] { return !page.linkViews().isEmpty(); }));
        QCOMPARE(page.linkViews().size(), 1);
        QCOMPARE(page.linkViews().at(0).toMap().value("label").toString(), QStringLiteral("وبسایت"));

        backend.help.links.telegram = "https://t.me/velmora";
        backend.help.links.instagram = "https://instagram.com/velmora";
        AboutPage full(backend.sources());
        full.start();
        QVERIFY(test::waitUntil([&] { return full.linkViews().size() == 3; }));
        QStringList labels;
        for (const QVariant& link : full.linkViews())
            labels.append(link.toMap().value("label").toString());
        // Links appear in a fixed order, not the order in which the fields were set, and only the
        // non-empty ones are shown.
        QCOMPARE(labels, (QStringList{"تلگرام", "اینستاگرام", "وبسایت"}));
    }

    void failedLinkNamesItsLabel()
    {
        Backend backend;
        backend.openResult = false;
        AboutPage page(backend.sources());
        QSignalSpy notices(&Notices::instance(), &Notices::posted);
        // Opening a link does not need `start`.
        page.openLink("https://instagram.com/velmora", "اینستاگرام");
        QCOMPARE(backend.opened, QStringList{"https://instagram.com/velmora"});
        QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("نشد اینستاگرام را باز کنیم"));
    }

    void windowsTextFromTheOsText()
    {
        Backend backend;
        AboutPage page(backend.sources());
        // The OS text says 10, yet the page shows 11, so the build number rather than the product
        // name decides the version shown.
        QCOMPARE(page.windowsText(), QStringLiteral("Windows 11 Pro (Build 22631)"));
    }
};

QTEST_GUILESS_MAIN(AboutPageTest)
#include "about_page_test.moc"
