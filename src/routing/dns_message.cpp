/*
 * Reads and writes the few parts of DNS wire messages the router needs: the question name, the
 * A-record addresses in an answer, a one-question A query, a name-error reply, and whether an
 * answer matches a query. readName decodes names and follows compression pointers, and the other
 * readers build on it. Multi-byte fields are big-endian.
 */
#include "routing/dns_message.h"


namespace velmora::dns {

namespace {

// Performs no bounds check; callers compare offsets with the message size before reading.
quint8 byteAt(QByteArrayView message, qsizetype offset)
{
    return static_cast<quint8>(message[offset]);
}

quint16 wordAt(QByteArrayView message, qsizetype offset)
{
    return quint16((byteAt(message, offset) << 8) | byteAt(message, offset + 1));
}

QString dottedAddress(QByteArrayView message, qsizetype offset)
{
    char text[16];
    char* out = text;
    for (int i = 0; i < 4; ++i) {
        const quint8 octet = byteAt(message, offset + i);
        if (i > 0)
            *out++ = '.';
        if (octet >= 100)
            *out++ = char('0' + octet / 100);
        if (octet >= 10)
            *out++ = char('0' + octet / 10 % 10);
        *out++ = char('0' + octet % 10);
    }
    return QString::fromLatin1(text, out - text);
}

QChar lowerAscii(quint8 byte)
{
    if (byte >= 'A' && byte <= 'Z')
        byte = quint8(byte - 'A' + 'a');
    return QChar(byte); // any other byte keeps its Latin-1 value
}

}

std::optional<ReadName> readName(QByteArrayView message, int offset)
{
    const qsizetype size = message.size();
    if (offset < 0)
        return std::nullopt;
    qsizetype position = offset;
    // Once a pointer is followed, the name ends in the message two bytes after that first pointer,
    // not where decoding stops. Example: a name at offset 40 that is just C0 0C is read at offset
    // 12, but next is 42.
    std::optional<qsizetype> afterFirstPointer;
    int pointers = 0;
    int labels = 0;
    QString name;
    while (true) {
        if (position >= size)
            return std::nullopt;
        const quint8 length = byteAt(message, position);
        if (length == 0) {
            const qsizetype next = afterFirstPointer.value_or(position + 1);
            return ReadName{name, int(next)};
        }
        if (length < 64) {
            if (++labels > kMaxLabels)
                return std::nullopt;
            // The label's bytes must lie inside the message.
            if (position + 1 + length > size)
                return std::nullopt;
            if (labels > 1)
                name += QLatin1Char('.');
            for (qsizetype i = position + 1; i <= position + length; ++i)
                name += lowerAscii(byteAt(message, i));
            position += 1 + length;
            continue;
        }
        if (length >= 192) {
            if (position + 1 >= size)
                return std::nullopt;
            // The top two bits mark a pointer; the other 14 bits are an offset from the start of
            // the message.
            const qsizetype target = qsizetype(wordAt(message, position) & 0x3FFF);
            // Only backward pointers: every jump lands strictly earlier, so no loop survives.
            if (target >= position || ++pointers > kMaxPointers)
                return std::nullopt;
            if (!afterFirstPointer)
                afterFirstPointer = position + 2;
            position = target;
            continue;
        }
        return std::nullopt; // 64..191: extended label types are not supported
    }
}

std::optional<QString> readQuestionName(QByteArrayView message)
{
    if (message.size() < kHeaderSize)
        return std::nullopt;
    // The opcode is bits 3 to 6 of the third byte. Only standard queries (opcode 0) with at least
    // one question yield a name.
    const int opcode = (byteAt(message, 2) >> 3) & 0x0F;
    if (opcode != 0 || wordAt(message, 4) == 0)
        return std::nullopt;
    const auto name = readName(message, kHeaderSize);
    if (!name)
        return std::nullopt;
    return name->name;
}

QStringList readAnswerAddresses(QByteArrayView message)
{
    QStringList addresses;
    const qsizetype size = message.size();
    if (size < kHeaderSize)
        return addresses;
    // The top bit of byte 2 is the response flag, and the low four bits of byte 3 are the response
    // code. Only successful responses that have answers are read.
    const bool response = (byteAt(message, 2) & 0x80) != 0;
    const int responseCode = byteAt(message, 3) & 0x0F;
    const int questions = wordAt(message, 4);
    const int answers = wordAt(message, 6);
    if (!response || responseCode != 0 || answers == 0)
        return addresses;

    qsizetype position = kHeaderSize;
    for (int i = 0; i < questions; ++i) {
        const auto name = readName(message, int(position));
        // Each question is a name followed by 4 bytes of type and class.
        if (!name || name->next + 4 > size)
            return addresses;
        position = name->next + 4;
    }
    for (int i = 0; i < answers; ++i) {
        const auto owner = readName(message, int(position));
        // A truncated record ends the scan, and the addresses gathered so far are kept.
        if (!owner || owner->next + 10 > size)
            break;
        // After the owner name come type (2 bytes), class (2), TTL (4) and data length (2), so the
        // data starts 10 bytes later.
        const qsizetype fixed = owner->next;
        const quint16 type = wordAt(message, fixed);
        const quint16 dataLength = wordAt(message, fixed + 8);
        const qsizetype data = fixed + 10;
        if (data + dataLength > size)
            break;
        // Type 1 with 4 bytes of data is taken as an address. The class is not checked, and other
        // records are stepped over by their length.
        if (type == 1 && dataLength == 4) {
            const QString address = dottedAddress(message, data);
            // Answers hold a handful of records: a list beats a hash here.
            if (!addresses.contains(address))
                addresses.append(address);
        }
        position = data + dataLength;
    }
    return addresses;
}

QByteArray buildQuery(quint16 id, const QString& name)
{
    QByteArray query;
    query.reserve(kHeaderSize + name.size() + 6);
    query.append(char(id >> 8)).append(char(id & 0xFF));
    query.append(char(0x01)).append(char(0x00));         // recursion desired
    query.append(char(0x00)).append(char(0x01));         // one question
    query.append(6, char(0x00));                          // no other records
    // Empty labels are skipped, so a trailing dot adds nothing. A label longer than 63 UTF-8 bytes
    // cannot be encoded and gives an empty query.
    for (const QString& label : name.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        const QByteArray bytes = label.toUtf8();
        if (bytes.size() > 63)
            return {};
        query.append(char(bytes.size())).append(bytes);
    }
    query.append(char(0x00));
    query.append(char(0x00)).append(char(0x01));         // type A
    query.append(char(0x00)).append(char(0x01));         // class IN
    return query;
}

std::optional<quint16> transactionId(QByteArrayView message)
{
    if (message.size() < 2)
        return std::nullopt;
    return wordAt(message, 0);
}

QByteArray nameErrorAnswer(QByteArrayView query)
{
    QByteArray answer = query.toByteArray();
    if (answer.size() >= 4) {
        // The copy keeps the id, question and counts. Its flags become a response with recursion
        // desired and available and response code 3, name error.
        answer[2] = char(0x81);
        answer[3] = char(0x83);
    }
    return answer;
}

namespace {
struct Question
{
    QString name;
    // Holds the type in the high 16 bits and the class in the low 16, so one comparison checks
    // both.
    quint32 typeAndClass = 0;
};

std::optional<Question> firstQuestion(QByteArrayView message)
{
    if (message.size() < kHeaderSize || wordAt(message, 4) == 0)
        return std::nullopt;
    const auto name = readName(message, kHeaderSize);
    if (!name || name->next + 4 > message.size())
        return std::nullopt;
    return Question{name->name, (quint32(wordAt(message, name->next)) << 16) | wordAt(message, name->next + 2)};
}
}

bool answersQuery(QByteArrayView answer, QByteArrayView query)
{
    const auto id = transactionId(query);
    if (!id || answer.size() < kHeaderSize || transactionId(answer) != id)
        return false;
    const auto asked = firstQuestion(query);
    // When the query's question cannot be read, only the matching id is checked.
    if (!asked)
        return true;
    const auto answered = firstQuestion(answer);
    // readName lowercases names, so this comparison ignores ASCII letter case.
    return answered && answered->name == asked->name && answered->typeAndClass == asked->typeAndClass;
}

}
