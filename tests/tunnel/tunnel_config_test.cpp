/*
 * Tests of TunnelConfig. The rendered file must match golden files byte for byte. Values with
 * control characters must be refused. The one-line summary and the local address taken from the
 * lease address are checked too. Leases and expected files are read from the golden directory
 * under VELMORA_SOURCE_DIR, and a fixed key pair keeps the rendered output the same on every run.
 */
#include "tunnel/tunnel_config.h"
#include "tunnel/tunnel_config_writer.h"

#include <QFile>
#include <QJsonDocument>
#include <QTest>

using namespace velmora;

namespace {

QByteArray goldenBytes(const QString& name)
{
    QFile file(qEnvironmentVariable("VELMORA_SOURCE_DIR") + "/tests/tunnel/golden/" + name);
    // A missing golden file aborts the whole run instead of failing one row.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(name));
    return file.readAll();
}

TunnelLease lease(const QString& name)
{
    return TunnelLease::fromJson(QJsonDocument::fromJson(goldenBytes(name)).object());
}

// Fixed keys, so the rendered key lines match the golden files.
const TunnelKeyPair kKeys{"cHJpdmF0ZS1rZXktb2YtdGhlLWNsaWVudC0zMi1ieXQ=", "cHVibGljLWtleS1vZi10aGUtY2xpZW50LTMyLWJ5dGU="};

}

class TunnelConfigTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rendersTheGoldenFile_data()
    {
        QTest::addColumn<QString>("leaseFile");
        QTest::addColumn<QString>("dnsOverride"); // empty: none
        QTest::addColumn<QStringList>("extras");
        QTest::addColumn<QString>("golden");
        QTest::newRow("full lease, lease dns") << "lease.json" << "" << QStringList{"8.8.4.4/32", "104.16.1.1/32"}
                                               << "full_lease.conf";
        QTest::newRow("full lease, local name server") << "lease.json" << "127.0.0.1"
                                                       << QStringList{"8.8.4.4/32", "104.16.1.1/32"}
                                                       << "full_lease_local_dns.conf";
        QTest::newRow("protocol form with exclusions")
            << "protocol_lease.json" << "" << QStringList{"8.8.4.4/32", "104.16.1.1/32", "8.8.8.8/32"}
            << "protocol_lease.conf";
    }
    void rendersTheGoldenFile()
    {
        QFETCH(QString, leaseFile);
        QFETCH(QString, dnsOverride);
        QFETCH(QStringList, extras);
        QFETCH(QString, golden);
        // The fields are in order: lease, keys, DNS override (none here) and extra prefixes. An
        // override is set only for a row with a non-empty value.
        TunnelConfig config{lease(leaseFile), kKeys, std::nullopt, extras};
        if (!dnsOverride.isEmpty())
            config.dnsOverride = dnsOverride;
        const QString first = config.render();
        QCOMPARE(first.toUtf8(), goldenBytes(golden));
        // A second render must give the same text, so rendering does not change the config.
        QCOMPARE(config.render(), first);
    }

    // Every value goes on one line of its own: a value with a line break or another control
    // character could add lines the engine would obey, so such a configuration is refused.
    void refusesControlCharacters_data()
    {
        QTest::addColumn<QString>("field");
        QTest::newRow("endpoint") << "endpoint";
        QTest::newRow("junk description") << "i1";
        QTest::newRow("allowed prefix") << "allowedIps";
        QTest::newRow("extra prefix") << "extra";
        QTest::newRow("dns") << "dns";
    }
    void refusesControlCharacters()
    {
        QFETCH(QString, field);
        TunnelConfig config{lease("lease.json"), kKeys, std::nullopt, {"8.8.4.4/32"}};
        // Each row puts one control character into one field: a carriage return in the endpoint, a
        // tab in i1, and a line break in the prefixes and the DNS.
        const QString bad = QStringLiteral("1.2.3.4/32\nPostUp = evil");
        if (field == "endpoint")
            config.lease.endpoint = QStringLiteral("203.0.113.9:51820\r");
        else if (field == "i1")
            config.lease.obfuscation.i1 = QStringLiteral("<b 0x01>\tx");
        else if (field == "allowedIps")
            config.lease.allowedIps.append(bad);
        else if (field == "extra")
            config.extraPrefixes.append(bad);
        else
            config.lease.dns = QStringLiteral("1.1.1.1\n[Peer]");
        // The whole render throws, so no part of such a file is produced.
        QVERIFY_THROWS_EXCEPTION(ConfigWriteError, config.render());
    }

    void summaryShowsTheLeaseDnsAndThePlainCount_data()
    {
        QTest::addColumn<QString>("leaseFile");
        QTest::addColumn<QStringList>("extras");
        QTest::addColumn<QString>("summary");
        // The file says DNS 127.0.0.1; the summary keeps the lease's name server.
        QTest::newRow("plain") << "lease.json" << QStringList{"8.8.4.4/32", "104.16.1.1/32"}
                               << QString::fromUtf8("مقصد 203.0.113.7:51820 | آدرس 10.66.0.7/32 | مسیرها 4 | mtu 1280 | dns 1.1.1.1");
        // Written: udp, tcp and two extras; counted: the plain prefix and the two extras.
        QTest::newRow("protocol") << "protocol_lease.json" << QStringList{"8.8.4.4/32", "104.16.1.1/32", "8.8.8.8/32"}
                                  << QString::fromUtf8("مقصد 198.51.100.20:443 | آدرس 10.70.3.9/24 | مسیرها 3 | mtu 1420 | dns 9.9.9.9");
    }
    void summaryShowsTheLeaseDnsAndThePlainCount()
    {
        QFETCH(QString, leaseFile);
        QFETCH(QStringList, extras);
        QFETCH(QString, summary);
        const TunnelConfig config{lease(leaseFile), kKeys, QString("127.0.0.1"), extras};
        QCOMPARE(config.summary(), summary);
    }

    void localAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("local");
        QTest::newRow("with length") << "10.66.0.7/32" << "10.66.0.7";
        QTest::newRow("without length") << "10.66.0.7" << "10.66.0.7";
        // The address is cut at the first slash. An address without a slash comes back whole.
        QTest::newRow("first slash") << "10.66.0.7/32/x" << "10.66.0.7";
    }
    void localAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, local);
        TunnelConfig config;
        config.lease.address = address;
        QCOMPARE(config.localAddress(), local);
    }
};

QTEST_GUILESS_MAIN(TunnelConfigTest)
#include "tunnel_config_test.moc"
