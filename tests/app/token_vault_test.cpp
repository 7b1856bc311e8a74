/*
 * Tests for TokenVault and SodiumDataProtection: a key file is made only when it can be fully
 * written, and one that is short is replaced with a 32-byte key. A key that cannot be read leaves
 * the stored session in place, while a token that cannot be opened clears it. Further cases check
 * round trips, wrong keys, malformed UTF-8, the move of a plain token to a sealed one, and sealing
 * failures. FailingProtection injects errors with fixed system codes, and the tests check how
 * those codes reach the vault's messages.
 */
#include "app/settings_store.h"
#include "app/startup_values.h"
#include "app/token_vault.h"
#include "platform/linux/data_protection_linux.h"
#include "support/full_disk.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace velmora;

namespace {
// Protection whose calls fail with a given system code.
class FailingProtection : public platform::DataProtection
{
public:
    // Sealing fails with code 5 and opening with code 13. The sealing test at the end expects the
    // 5 in the message.
    QByteArray seal(const QByteArray&, const QByteArray&) override { throw platform::DataProtectionError(5); }
    QByteArray open(const QByteArray&, const QByteArray&) override { throw platform::DataProtectionError(13); }
};
}

class TokenVaultTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<platform::DataProtection> protection(const test::TempDataDir& dir, const QString& key = "user.key")
    {
        // Each call makes a protection over its own key file in the test folder, so two different
        // names give two different keys.
        return std::make_unique<platform::SodiumDataProtection>(dir.file(key));
    }

private Q_SLOTS:
    void aKeyThatCannotBeWrittenIsNotKept()
    {
        // FullDisk mounts a small tmpfs, so this test runs only as root and is skipped otherwise.
        test::FullDisk disk;
        if (!disk.mounted())
            QSKIP("needs root to mount a small tmpfs");
        platform::SodiumDataProtection protection(disk.file("user.key"));
        disk.fill();
        QVERIFY_THROWS_EXCEPTION(platform::DataProtectionError, protection.seal("token", "entropy"));
        // A key write that fails on the full disk must leave no file behind, not even a partial
        // key.
        QCOMPARE(disk.entries(), QStringList());
        // With room again the key is made and works.
        disk.release();
        const QByteArray sealed = protection.seal("token", "entropy");
        QCOMPARE(protection.open(sealed, "entropy"), QByteArray("token"));
        // After the disk is released, the next seal makes the key, and the key file holds exactly
        // 32 bytes.
        QCOMPARE(QFileInfo(disk.file("user.key")).size(), 32);
    }

    void anUnreadableKeyKeepsTheSession()
    {
        test::TempDataDir dir;
        SettingsStore store(dir.file("settings.json"));
        QString sealed;
        {
            TokenVault vault(store, protection(dir));
            vault.storeSession("9121234567", "secret");
            sealed = store.readText(SettingsStore::kTokenSealed).value_or(QString());
        }
        QVERIFY(!sealed.isEmpty());
        // The key is there but cannot be read now (a folder in its place reads as an I/O error).
        QVERIFY(QFile::rename(dir.file("user.key"), dir.file("user.key.aside")));
        QVERIFY(QDir().mkpath(dir.file("user.key")));
        // A fresh vault is given a key path it cannot read. It reports no token but keeps the
        // phone and the sealed text unchanged.
        TokenVault vault(store, protection(dir));
        QVERIFY(!vault.readToken());
        QCOMPARE(store.readText(SettingsStore::kPhone).value_or(QString()), QString("9121234567"));
        QCOMPARE(store.readText(SettingsStore::kTokenSealed).value_or(QString()), sealed);
        // Once the key can be read again, the session opens.
        QVERIFY(QDir(dir.file("user.key")).removeRecursively());
        QVERIFY(QFile::rename(dir.file("user.key.aside"), dir.file("user.key")));
        // The same vault opens the session once the key is back, so a failed read is not
        // remembered.
        QCOMPARE(vault.readToken().value_or(QString()), QString("secret"));
    }

    void aShortKeyFileIsNeverUsedAndIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        // Both an empty key file and one of 20 bytes are shorter than a key. Sealing must replace
        // either one with a 32-byte key, not use it.
        QTest::newRow("cut short") << QByteArray(20, 'k');
    }

    void aShortKeyFileIsNeverUsedAndIsReplaced()
    {
        QFETCH(QByteArray, content);
        test::TempDataDir dir;
        QFile key(dir.file("user.key"));
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write(content);
        key.close();
        platform::SodiumDataProtection protection(dir.file("user.key"));
        const QByteArray sealed = protection.seal("token", "entropy");
        QCOMPARE(protection.open(sealed, "entropy"), QByteArray("token"));
        QCOMPARE(QFileInfo(dir.file("user.key")).size(), 32);
    }

    void sealAndOpenRoundTrip()
    {
        test::TempDataDir dir;
        SettingsStore store(dir.file("settings.json"));
        TokenVault vault(store, protection(dir));
        // The token mixes Persian digits and an accented letter, so the round trip covers
        // multi-byte UTF-8.
        const QString token = "tok-۱۲۳-é";
        const QString sealed = vault.seal(token);
        QVERIFY(!sealed.contains("tok"));
        QVERIFY(QByteArray::fromBase64Encoding(sealed.toLatin1(), QByteArray::AbortOnBase64DecodingErrors));
        QCOMPARE(vault.open(sealed), token);
        // The key file must not be readable by group or others.
        QCOMPARE(QFile(dir.file("user.key")).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFileDevice::Permissions());
    }

    void anotherUsersKeyCannotOpen()
    {
        test::TempDataDir dir;
        SettingsStore store(dir.file("settings.json"));
        TokenVault mine(store, protection(dir, "mine.key"));
        TokenVault theirs(store, protection(dir, "theirs.key"));
        const QString sealed = mine.seal("secret");
        // This seal makes the other key file, so the open below fails on a wrong key rather than
        // on a key not yet made.
        theirs.seal("make their key");
        try {
            theirs.open(sealed);
            QFAIL("opened with another key");
        } catch (const TokenVaultError& e) {
            // The failure message starts with a fixed prefix followed by the system code.
            QVERIFY(e.message().startsWith(QString::fromUtf8("رمزگشایی نشد (کد ")));
        }
    }

    void unopenableStoredTokenClearsTheSession_data()
    {
        QTest::addColumn<QString>("sealed");
        QTest::newRow("not base64") << "!!not*base64";
        // The first row fails at base64 decoding. The second decodes to 60 bytes that do not open.
        QTest::newRow("base64 of garbage") << QString::fromLatin1(QByteArray(60, 'x').toBase64());
    }
    void unopenableStoredTokenClearsTheSession()
    {
        QFETCH(QString, sealed);
        test::TempDataDir dir;
        SettingsStore store(dir.file("settings.json"));
        store.writeText(SettingsStore::kPhone, "9121234567");
        store.writeText(SettingsStore::kTokenSealed, sealed);
        TokenVault vault(store, protection(dir));
        // Reading the start-up values finds a token that will not open, drops it together with the
        // phone, and removes both keys from the store.
        const StartupValues values = readStartupValues(store, vault);
        QVERIFY(!values.token);
        QVERIFY(!values.phone); // login screen
        QVERIFY(!store.readText(SettingsStore::kTokenSealed));
        QVERIFY(!store.readText(SettingsStore::kPhone));
    }

    void malformedUtf8IsAnOpeningFailure()
    {
        test::TempDataDir dir;
        SettingsStore store(dir.file("settings.json"));
        platform::SodiumDataProtection raw(dir.file("user.key"));
        // The raw protection shares the vault's key file and entropy, so opening succeeds at the
        // sealing layer. The bytes it yields are not valid UTF-8, and the vault must turn that
        // into a TokenVaultError.
        const QByteArray sealed = raw.seal(QByteArray("\xff\xfe bad", 6), TokenVault::entropy());
        TokenVault vault(store, protection(dir));
        QVERIFY_THROWS_EXCEPTION(TokenVaultError, vault.open(QString::fromLatin1(sealed.toBase64())));
    }

    void plainTokenMigration_data()
    {
        QTest::addColumn<bool>("withPhone");
        QTest::newRow("token and phone") << true;
        QTest::newRow("token only") << false;
    }
    void plainTokenMigration()
    {
        QFETCH(bool, withPhone);
        test::TempDataDir dir;
        SettingsStore store(dir.file("settings.json"));
        store.writeText(SettingsStore::kTokenPlain, "plain-token");
        if (withPhone)
            store.writeText(SettingsStore::kPhone, "9120000000");
        TokenVault vault(store, protection(dir));
        // Reading a plain token returns it and removes the plain entry. A sealed copy is written
        // only when a phone is stored.
        QCOMPARE(vault.readToken().value_or(QString()), QString("plain-token"));
        QVERIFY(!store.readText(SettingsStore::kTokenPlain));
        QCOMPARE(store.readText(SettingsStore::kTokenSealed).has_value(), withPhone);
        // The next start finds the sealed token only when a phone was stored.
        store.flush();
        // A new store over the flushed file stands in for the next start.
        SettingsStore again(dir.file("settings.json"));
        TokenVault next(again, protection(dir));
        QCOMPARE(next.readToken().has_value(), withPhone);
    }

    void sealingFailureKeepsThePhoneOnly()
    {
        test::TempDataDir dir;
        SettingsStore store(dir.file("settings.json"));
        // An earlier sealed token is present, and after the sealing failure it is gone while the
        // new phone is kept.
        store.writeText(SettingsStore::kTokenSealed, "old");
        TokenVault vault(store, std::make_unique<FailingProtection>());
        vault.storeSession("9121111111", "tok");
        QCOMPARE(store.readText(SettingsStore::kPhone).value(), QString("9121111111"));
        QVERIFY(!store.readText(SettingsStore::kTokenSealed));
        try {
            vault.seal("x");
            QFAIL("sealing should fail");
        } catch (const TokenVaultError& e) {
            QCOMPARE(e.message(), QString::fromUtf8("رمزگذاری نشد (کد 5)."));
        }
    }
};

QTEST_GUILESS_MAIN(TokenVaultTest)
#include "token_vault_test.moc"
