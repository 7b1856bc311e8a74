#pragma once
// Building DNS answers in tests, so a case shows the records it is about.
#include <QByteArray>
#include <QList>
#include <QString>

namespace velmora::test {

struct DnsRecord
{
    QByteArray owner; // encoded owner name, often a pointer such as "\xC0\x0C"
    quint16 type = 1;
    QByteArray data;
};

// "a.b" as length-prefixed labels and a zero byte.
QByteArray encodeDnsName(const QString& name);

// A record for the question's name (a pointer to offset 12) or for the encoded owner.
DnsRecord aRecord(const QString& address, QByteArray owner = QByteArray("\xC0\x0C", 2));
DnsRecord cnameRecord(const QString& target, QByteArray owner = QByteArray("\xC0\x0C", 2));

// The query turned into a response (QR, RD, RA and the response code) carrying the records.
QByteArray dnsAnswer(const QByteArray& query, const QList<DnsRecord>& records, int responseCode = 0);

}
