/*
 * Classifies a hardware address by its first three bytes. The address is checked against three
 * fixed tables of six-hex-digit prefixes, and the kind is mapped to a display label. Each table is
 * built from space-separated text on first use and shared after that. Matching is by exact text,
 * so table entries and the key built from the address must both be six upper-case hex digits.
 */
#include "sharing/console_kind.h"

#include <QSet>
#include <QStringList>

namespace velmora {

namespace {

QSet<QString> prefixes(const char* list)
{
    // Splitting on single spaces and skipping empty parts means doubled or trailing spaces in the
    // table text add no empty prefix.
    const QStringList parts = QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return QSet<QString>(parts.begin(), parts.end());
}

const QSet<QString>& playStationPrefixes()
{
    // A function-local static is built on the first call, and since C++11 that initialisation is
    // thread-safe; later calls return the same set.
    static const QSet<QString> set = prefixes(
        "00041F 001315 0015C1 0019C5 001D0D 001FA7 0022A6 00248D 00D9D1 00E421 04F778 0C7043 0CFE45 280DFC 2840DD "
        "2C9E00 2CCC44 50B03B 5C843C 5C9666 68286C 70662A 709E29 78C881 84E657 904748 98FA2E 9C37CB A8E3EE B40AD8 "
        "B41F4D BC3329 BC60A7 C0151B C84AA0 C863F1 D4F7D5 E86E3A EC748C F46412 F8461C F8D0AC FC0FE6");
    return set;
}

const QSet<QString>& xboxPrefixes()
{
    static const QSet<QString> set = prefixes(
        "0003FF 000D3A 00125A 00155D 0017FA 001DD8 002248 0025AE 0050F2 042728 08357D 0C3526 0C413E 0CE725 102F6B "
        "10C735 149A10 14CB65 1C1ADF 201642 206274 20A99B 2816A8 281878 28EA0B 2C2997 2C5491 3059B7 3833C5 38563D "
        "3C8375 3CFA06 408E2C 441622 485073 487B2F 4886E8 4C0BBE 4C3BDF 501AC5 544C8A 587961 5882A8 5CBA37 6045BD "
        "686CE6 68F7D8 6C1544 6C5D3A 70A8A5 70BC10 70F8AE 74761F 74C412 74E28C 78862E 7C1E52 7C6D12 7CC0AA 7CED8D "
        "80C5E6 845733 8463D6 84B1E2 9020D7 906AEB 949AA9 985FD3 987A14 9C6C15 9CAA1B A04A5E A085FC A88C3E AC8EBD "
        "B4AE2B B831B5 B84FD5 B85C5C B8BA66 BC8385 C0335E C0D6D5 C461C7 C49DED C4CB76 C83F26 C89665 CC0DCB CC60C8 "
        "CC7645 CCB0B3 D0929E D48F33 D8E2DF DC9840 DCB4C4 E42AAC E8A72F E8F673 EC4684 EC59E7 EC8350 F01DBC F06E0B "
        "F46AD7 FC8C11");
    return set;
}

const QSet<QString>& nintendoPrefixes()
{
    static const QSet<QString> set = prefixes(
        "0009BF 001656 0017AB 00191D 0019FD 001AE9 001B7A 001BEA 001CBE 001DBC 001E35 001EA9 001F32 001FC5 002147 "
        "0021BD 00224C 0022AA 0022D7 002331 0023CC 00241E 002444 0024F3 0025A0 002659 002709 0403D6 182A7B 1C4586 "
        "200BCF 201C3A 28CF51 2C10C1 342FBD 34AF2C 38C6CE 3CA9AB 4044F7 40D28A 40F407 483177 48A5E7 48F1EB 4C306A "
        "50236D 582F40 58B03E 58BDA3 5C0CE6 5C521E 601AC7 606BFF 64B5C6 702C09 7048F7 70F088 748469 74F9CA 7820A5 "
        "78818C 78A2A0 7CBB8A 80D2E5 8C56C5 8CCDE8 904528 9458CB 948E6D 98415C 98B6E9 98E255 98E8FA 9CE635 A438CC "
        "A45C27 A4C0E1 A4C1E8 ACFAE4 B86870 B87826 B88AEC B8AE6E BC744B BC89A6 BC9EBB BCCE25 C84805 C89143 CC5B31 "
        "CC9E00 CCFB65 D05509 D4F057 D86B83 D86BF7 DC68EB DCCD18 E00C7F E0E751 E0EFBF E0F6B5 E84ECE E8A0CD E8DA20 "
        "ECC40D");
    return set;
}

}

ConsoleKind consoleKindOfMac(const QString& mac)
{
    QString digits;
    // Keeps only hex digits, upper-cased, so "aa-bb-cc-dd-ee-ff" and "AA:BB:CC:DD:EE:FF" both
    // become "AABBCCDDEEFF".
    for (const QChar c : mac) {
        if (c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
            digits.append(c.toUpper());
    }
    // Fewer than twelve kept digits is not a full address. Longer input is accepted, and only its
    // first six digits are read.
    if (digits.size() < 12)
        return ConsoleKind::other;
    const QString oui = digits.left(6);
    // The tables are checked in a fixed order and the first match wins, should a prefix appear in
    // more than one table.
    if (playStationPrefixes().contains(oui))
        return ConsoleKind::playStation;
    if (xboxPrefixes().contains(oui))
        return ConsoleKind::xbox;
    if (nintendoPrefixes().contains(oui))
        return ConsoleKind::nintendo;
    return ConsoleKind::other;
}

std::optional<QString> consoleKindLabel(ConsoleKind kind)
{
    switch (kind) {
    case ConsoleKind::playStation: return QStringLiteral("PlayStation");
    case ConsoleKind::xbox: return QStringLiteral("Xbox");
    case ConsoleKind::nintendo: return QStringLiteral("Nintendo Switch");
    // `other` falls through to none, so each caller chooses its own fallback text.
    case ConsoleKind::other: break;
    }
    return std::nullopt;
}

QString DetectedConsole::label() const
{
    // A maker with no label gets a fixed generic text in place of none.
    return consoleKindLabel(kind()).value_or(QStringLiteral("کنسول"));
}

}
