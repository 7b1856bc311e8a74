/*
 * Builds raw DNS wire bytes for tests. It encodes names as length-prefixed labels, makes A and
 * CNAME records, and turns a query into a response by patching a copy of its header and appending
 * records after the question.
 */
#include "support/dns_test_messages.h"

#include <QHostAddress>
#include <QStringList>

namespace velmora::test {

QByteArray encodeDnsName(const QString& name)
{
    QByteArray out;
    // Empty labels are skipped, so "a.b." encodes like "a.b": 1 'a' 1 'b' 0.
    for (const QString& label : name.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        const QByteArray bytes = label.toLatin1();
        out.append(char(bytes.size())).append(bytes);
    }
    out.append(char(0));
    return out;
}

DnsRecord aRecord(const QString& address, QByteArray owner)
{
    const quint32 value = QHostAddress(address).toIPv4Address();
    QByteArray data;
    data.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
    return DnsRecord{owner, 1, data};
}

DnsRecord cnameRecord(const QString& target, QByteArray owner)
{
    return DnsRecord{owner, 5, encodeDnsName(target)};
}

QByteArray dnsAnswer(const QByteArray& query, const QList<DnsRecord>& records, int responseCode)
{
    QByteArray answer = query;
    // 0x81 sets QR and RD. 0x80 in the next byte sets RA, with the response code in the low four
    // bits. Bytes 6–7 hold the answer count.
    answer[2] = char(0x81);
    answer[3] = char(0x80 | (responseCode & 0x0F));
    answer[6] = char(records.size() >> 8);
    answer[7] = char(records.size() & 0xFF);
    for (const DnsRecord& record : records) {
        answer.append(record.owner);
        answer.append(char(record.type >> 8)).append(char(record.type & 0xFF));
        answer.append(char(0)).append(char(1));                          // class IN
        // Every record gets a 60-second TTL.
        answer.append(char(0)).append(char(0)).append(char(0)).append(char(60)); // TTL
        answer.append(char(record.data.size() >> 8)).append(char(record.data.size() & 0xFF));
        answer.append(record.data);
    }
    return answer;
}

}
