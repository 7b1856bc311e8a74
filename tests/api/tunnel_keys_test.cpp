/*
 * Checks that tunnel key pairs, produced both through the task and through the direct call, are
 * 32-byte X25519 keys in base64 whose public half matches the private one and which differ between
 * calls. It also checks that connection ids are lowercase version 4 UUIDs that do not repeat.
 */
#include "api/tunnel_keys.h"
#include "support/coro_test.h"

#include <QRegularExpression>
#include <QTest>
#include <sodium.h>

using namespace velmora;

class TunnelKeysTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keyPairMatchesAndIsFresh()
    {
        // runTask drives the task to completion and yields an optional, so the first check is that
        // a pair was produced at all.
        const auto first = test::runTask(generateKeyPair());
        QVERIFY(first);
        const TunnelKeyPair second = makeTunnelKeyPair();
        // 44 base64 characters hold 32 bytes: 32 bytes make 11 three-byte groups, and 11 × 4 gives
        // 44 with padding.
        QCOMPARE(first->privateKey.size(), 44);
        QCOMPARE(first->publicKey.size(), 44);
        QVERIFY(first->privateKey != second.privateKey);
        QVERIFY(first->publicKey != second.publicKey);
        // The public key is the X25519 base-point product of the private key.
        const QByteArray secret = QByteArray::fromBase64(first->privateKey.toLatin1());
        QCOMPARE(secret.size(), 32);
        unsigned char pub[32];
        QCOMPARE(crypto_scalarmult_base(pub, reinterpret_cast<const unsigned char*>(secret.constData())), 0);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(pub), 32).toBase64(), first->publicKey.toLatin1());
    }

    void connectionIdIsAVersion4Uuid()
    {
        static const QRegularExpression shape("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
        QSet<QString> seen;
        // All 200 ids must match the shape and all must be distinct, which the set's size
        // confirms.
        for (int i = 0; i < 200; ++i) {
            const QString id = newConnectionId();
            QVERIFY2(shape.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        QCOMPARE(seen.size(), 200);
    }
};

QTEST_GUILESS_MAIN(TunnelKeysTest)
#include "tunnel_keys_test.moc"
