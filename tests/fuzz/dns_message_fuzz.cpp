// libFuzzer entry over the readers that see datagrams from the network: whatever the
// bytes, they must neither crash nor read outside the message, and what they return
// must hold together.
#include "routing/dns_message.h"

#include <QStringList>
#include <cstddef>
#include <cstdint>

using namespace velmora;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool isDottedQuad(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || value > 255)
            return false;
    }
    return true;
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView message(reinterpret_cast<const char*>(data), qsizetype(size));

    for (int offset = 0; offset < int(size) && offset < 48; ++offset) {
        if (const auto name = dns::readName(message, offset)) {
            check(name->next > offset && name->next <= int(size));
        }
    }

    if (const auto question = dns::readQuestionName(message)) {
        // A name read from a query can be asked again, and reads back the same when its
        // labels are plain text.
        const QByteArray again = dns::buildQuery(1, *question);
        if (!again.isEmpty() && !question->contains(QLatin1String("..")) && !question->startsWith(QLatin1Char('.'))
            && !question->endsWith(QLatin1Char('.')) && !question->isEmpty() && question->toLatin1() == question->toUtf8())
            check(dns::readQuestionName(again) == question);
    }

    const QStringList addresses = dns::readAnswerAddresses(message);
    if (!addresses.isEmpty()) {
        check(size >= 12);
        const int answers = (data[6] << 8) | data[7];
        check(addresses.size() <= answers);
        for (const QString& address : addresses)
            check(isDottedQuad(address));
        QStringList unique = addresses;
        check(unique.removeDuplicates() == 0);
    }

    const QByteArray reply = dns::nameErrorAnswer(message);
    check(reply.size() == qsizetype(size));
    if (const auto id = dns::transactionId(message))
        check(size >= 2 && *id == ((data[0] << 8) | data[1]));
    return 0;
}
