#include "support/dev_seed.h"

#include "routing/dns_message.h"
#include "support/dns_test_messages.h"

#include <QHostAddress>

namespace velmora::test::seed {

std::unique_ptr<FakeDnsUpstream> startLeaseNameServer(std::function<QString(const QString& name)> addressFor)
{
    return std::make_unique<FakeDnsUpstream>(
        [addressFor = std::move(addressFor)](const QByteArray& query) -> std::optional<QByteArray> {
            // A query whose question cannot be read hands addressFor an empty name.
            const QString name = dns::readQuestionName(query).value_or(QString());
            return dnsAnswer(query, {aRecord(addressFor ? addressFor(name) : kGameServer)});
        },
        QHostAddress(QStringLiteral("127.0.0.53")), 53);
}

}
