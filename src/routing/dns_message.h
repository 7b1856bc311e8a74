#pragma once
// Reading and building the few parts of DNS messages (RFC 1035) the local name server
// needs. Every reader takes untrusted bytes: it never reads outside the message and
// answers "unreadable" instead of guessing.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

namespace velmora::dns {

inline constexpr int kHeaderSize = 12;
inline constexpr int kMaxLabels = 63;
inline constexpr int kMaxPointers = 16;

struct ReadName
{
    QString name; // lower-case labels joined with "."; empty for the root
    int next = 0; // offset after the name (after the first pointer, when one was followed)
};

// Reads a possibly compressed name starting at the offset.
std::optional<ReadName> readName(QByteArrayView message, int offset);

// The first question's name of a standard query, or none when the message is no readable
// query (shorter than a header, another opcode, no question, unreadable name).
std::optional<QString> readQuestionName(QByteArrayView message);

// The dotted IPv4 addresses of every A record in the answer section of a successful
// response, in order of appearance, without duplicates. Owner names are not compared with
// the question, so the addresses at the end of an alias chain are included.
QStringList readAnswerAddresses(QByteArrayView message);

// A recursive query for the A record of the name. Empty labels are skipped; an empty
// array comes back when a label is longer than 63 bytes.
QByteArray buildQuery(quint16 id, const QString& name);

// The transaction ID (first two bytes), or none for a message shorter than that.
std::optional<quint16> transactionId(QByteArrayView message);

// Whether the message answers the query: it carries the query's ID and, when the query asks
// a readable question, the same first question (name in any case, type, class).
bool answersQuery(QByteArrayView answer, QByteArrayView query);

// A name-error answer to the query: the query itself with the flags set to response,
// recursion desired, recursion available, name error.
QByteArray nameErrorAnswer(QByteArrayView query);

}
