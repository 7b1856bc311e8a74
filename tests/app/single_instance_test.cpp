// One client per data folder: the first start claims the folder, a later one on the same
// folder is refused and brings the first forward, another folder is free, and a lock whose
// holder is gone is taken over.
#include "app/single_instance.h"
#include "support/coro_test.h"

#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using namespace std::chrono_literals;

class SingleInstanceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aSecondStartOnTheSameFolder_data()
    {
        QTest::addColumn<bool>("sameFolder");
        QTest::newRow("the same folder") << true;
        QTest::newRow("another folder") << false;
    }

    void aSecondStartOnTheSameFolder()
    {
        QFETCH(bool, sameFolder);
        QTemporaryDir first;
        QTemporaryDir other;
        SingleInstance running(first.path());
        QVERIFY(running.claim());
        QSignalSpy raised(&running, &SingleInstance::activationRequested);

        SingleInstance later(sameFolder ? first.path() : other.path());
        QCOMPARE(later.claim(500ms), !sameFolder);
        if (sameFolder)
            QVERIFY(raised.wait(2000));
        else
            QVERIFY(!raised.wait(200));
    }

    void theFolderIsFreeAgainOnceTheClientEnds()
    {
        QTemporaryDir folder;
        {
            SingleInstance gone(folder.path());
            QVERIFY(gone.claim());
        }
        SingleInstance next(folder.path());
        QVERIFY(next.claim());
        SingleInstance third(folder.path());
        QVERIFY(!third.claim(300ms));
    }

    void aLockOfADeadClientIsTakenOver()
    {
        QTemporaryDir folder;
        // A lock file whose holder no longer runs: a process id that cannot exist.
        QFile file(folder.filePath("velmora.lock"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(0x7ffffff0) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n'
                   + QSysInfo::machineHostName().toUtf8() + '\n');
        file.close();
        SingleInstance next(folder.path());
        QVERIFY(next.claim(300ms));
    }

    void sameFolderSameName()
    {
        QTemporaryDir folder;
        QCOMPARE(SingleInstance::serverName(folder.path()), SingleInstance::serverName(folder.path() + "/"));
        QVERIFY(SingleInstance::serverName(folder.path()) != SingleInstance::serverName(folder.path() + "/x"));
        QVERIFY(SingleInstance::serverName(folder.path()).size() < 40);
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "single_instance_test.moc"
