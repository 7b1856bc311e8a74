#include "obfuscation/obfuscation_settings.h"

#include <cctype>
#include <charconv>

namespace velmora::engine {

namespace {

// Indexed by message kind minus one, in the order of kWireMessageSizes; used only to word error
// messages.
const char* const kKindNames[] = {"handshake initiation", "handshake response", "cookie reply", "transport message"};

// Returns the view without its leading whitespace; an all-space text becomes empty.
std::string_view skipSpaces(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    return text;
}

// Accepts only "0x" or "0X" followed by one or more pairs of hexadecimal digits; a bare "0x" or an
// odd digit count is refused before any parsing. Example: "0xA0ff" gives {0xa0, 0xff}.
std::optional<std::vector<uint8_t>> parseHex(std::string_view text)
{
    if (text.size() < 4 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') || text.size() % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    for (size_t i = 2; i < text.size(); i += 2) {
        uint8_t byte = 0;
        // Each pair is parsed on its own, two characters wide; from_chars takes no sign or prefix
        // for an unsigned byte, so "+f" or "-1" fail here.
        const auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
        // An end short of the pair catches a non-hex second digit, as in "1g", which from_chars
        // would otherwise read as 1.
        if (error != std::errc() || end != text.data() + i + 2)
            return std::nullopt;
        bytes.push_back(byte);
    }
    return bytes;
}

// Gets the text between < and >, trims both ends, takes the first character as the kind and the
// trimmed rest as its argument.
std::optional<SignatureTag> parseTag(std::string_view body, std::string& error)
{
    body = skipSpaces(body);
    while (!body.empty() && std::isspace(static_cast<unsigned char>(body.back())))
        body.remove_suffix(1);
    const char kind = body.empty() ? '\0' : body.front();
    const std::string_view argument = skipSpaces(body.substr(body.empty() ? 0 : 1));
    // "<b" and "<r" take their argument after a space; "<bx ...>" is another tag.
    const bool separated = body.size() <= 1 || std::isspace(static_cast<unsigned char>(body[1]));
    SignatureTag tag;
    // <c> and <t> take no argument and always put 4 bytes on the wire; "<c 5>" falls through to
    // the unknown-tag error.
    if ((kind == 'c' || kind == 't') && body.size() == 1) {
        tag.kind = kind == 'c' ? SignatureTag::Kind::counter : SignatureTag::Kind::timestamp;
        tag.length = 4;
        return tag;
    }
    // A bare <b> reaches parseHex with an empty argument and is refused.
    if (kind == 'b' && separated) {
        auto bytes = parseHex(argument);
        if (!bytes) {
            error = "has <b> without 0x and whole bytes in hexadecimal";
            return std::nullopt;
        }
        tag.kind = SignatureTag::Kind::bytes;
        tag.length = bytes->size();
        tag.bytes = std::move(*bytes);
        return tag;
    }
    if (kind == 'r' && separated) {
        size_t length = 0;
        // The whole argument must be a decimal length: "r 12x" leaves end short and "r 0" fails
        // the lower bound.
        const auto [end, failed] = std::from_chars(argument.data(), argument.data() + argument.size(), length);
        if (failed != std::errc() || end != argument.data() + argument.size() || length < 1 || length > kMaxDatagram) {
            error = "has <r> without a length from 1 to " + std::to_string(kMaxDatagram);
            return std::nullopt;
        }
        tag.kind = SignatureTag::Kind::random;
        tag.length = length;
        return tag;
    }
    // Only the first 16 characters of the tag go into the message, so a long bad tag keeps the
    // error short.
    error = "has an unknown tag <" + std::string(body.substr(0, 16)) + ">";
    return std::nullopt;
}

// Closed ranges share a value when each starts no later than the other ends: {5,10} and {10,20}
// overlap at 10, {5,9} and {10,20} do not.
bool overlaps(const HeaderRange& a, const HeaderRange& b)
{
    return a.low <= b.high && b.low <= a.high;
}

// Builds fromConfig's errors into the caller's string, held by reference, prefixing "line N: "
// when the config recorded a line for the key; it must not outlive that string or the config.
class Checker
{
public:
    Checker(const EngineConfig& config, std::string& error) : m_config(config), m_error(error) {}

    bool fail(const char* key, const std::string& what)
    {
        const auto line = m_config.lines.find(key);
        m_error = (line != m_config.lines.end() ? "line " + std::to_string(line->second) + ": " : std::string()) + what;
        return false;
    }

private:
    const EngineConfig& m_config;
    std::string& m_error;
};

}

// Bytes the packet puts on the wire, the sum of its tags' lengths; 0 for a packet without tags.
size_t SignaturePacket::size() const
{
    size_t total = 0;
    for (const SignatureTag& tag : tags)
        total += tag.length;
    return total;
}

// Walks the text tag by tag: each must start at <, end at the next > and hold no other <, with
// whitespace between tags skipped. The running size is checked after each tag, so an over-long
// packet is refused at the tag that crosses kMaxDatagram. Example: "<b 0xc0ff> <c> <r 10>" gives
// three tags of 2, 4 and 10 bytes, 16 in all.
std::optional<SignaturePacket> parseSignaturePacket(std::string_view text, std::string& error)
{
    SignaturePacket packet;
    text = skipSpaces(text);
    while (!text.empty()) {
        if (text.front() != '<') {
            error = "has text outside a tag";
            return std::nullopt;
        }
        const size_t close = text.find('>');
        // A < before the > means an unclosed tag, as in "<b 0x12<c>", which is refused here rather
        // than read as one tag.
        if (close == std::string_view::npos || text.substr(1, close - 1).find('<') != std::string_view::npos) {
            error = "has a tag without its >";
            return std::nullopt;
        }
        auto tag = parseTag(text.substr(1, close - 1), error);
        if (!tag)
            return std::nullopt;
        packet.tags.push_back(std::move(*tag));
        if (packet.size() > kMaxDatagram) {
            error = "is longer than a UDP datagram can be";
            return std::nullopt;
        }
        text = skipSpaces(text.substr(close + 1));
    }
    return packet;
}

// True only with no padding, H1…H4 each the single standard type value 1 to 4, no junk datagrams
// and no signatures; junkMin and junkMax play no part.
bool ObfuscationSettings::neutral() const
{
    for (size_t kind = 0; kind < 4; ++kind) {
        if (padding[kind] != 0 || headers[kind].low != kind + 1 || headers[kind].high != kind + 1)
            return false;
    }
    return junkCount == 0 && signatures.empty();
}

std::optional<ObfuscationSettings> ObfuscationSettings::fromConfig(const EngineConfig& config, std::string& error)
{
    Checker check(config, error);
    ObfuscationSettings settings;
    settings.junkCount = config.jc;
    settings.junkMin = config.jmin;
    settings.junkMax = config.jmax;
    settings.padding = {size_t(config.s1), size_t(config.s2), size_t(config.s3), size_t(config.s4)};
    settings.headers = config.headers;

    // Each failing check returns at once through the comma operator: Checker::fail sets the error,
    // its false is discarded, and the expression yields nullopt.
    if (settings.junkCount > kMaxJunkCount)
        return check.fail("jc", "Jc must be at most " + std::to_string(kMaxJunkCount)), std::nullopt;
    if (settings.junkMin > settings.junkMax)
        return check.fail("jmin", "Jmin is larger than Jmax"), std::nullopt;
    if (size_t(settings.junkMax) > kMaxDatagram)
        return check.fail("jmax", "Jmax must be at most " + std::to_string(kMaxDatagram)), std::nullopt;

    static const char* const paddingKeys[] = {"s1", "s2", "s3", "s4"};
    static const char* const headerKeys[] = {"h1", "h2", "h3", "h4"};
    for (size_t kind = 0; kind < 4; ++kind) {
        // A transport message carries up to the MTU of data besides its 32 bytes.
        const size_t largest = settings.padding[kind] + kWireMessageSizes[kind] + (kind == 3 ? size_t(config.mtu) : 0);
        // Zero padding is never refused, even where a large MTU would make transports too long.
        // Example: S4 20 with MTU 1420 gives 20 + 32 + 1420 = 1472 bytes, well within the limit.
        if (settings.padding[kind] > 0 && largest > kMaxDatagram)
            return check.fail(paddingKeys[kind], "S" + std::to_string(kind + 1) + " makes a " + kKindNames[kind] +
                                                     " longer than a UDP datagram can be"),
                   std::nullopt;
    }
    // The handshake messages are told apart by their length first: two of the same length
    // would leave the receiving side guessing.
    for (size_t later = 1; later < 3; ++later) {
        // Only initiation, response and cookie are compared, since a transport has no fixed
        // length. Example: S1 0 gives 148 and S2 56 gives 92 + 56 = 148, so S2 is refused.
        for (size_t earlier = 0; earlier < later; ++earlier) {
            const size_t length = settings.padding[later] + kWireMessageSizes[later];
            if (length == settings.padding[earlier] + kWireMessageSizes[earlier])
                return check.fail(paddingKeys[later], "S" + std::to_string(later + 1) + " makes a " + kKindNames[later] +
                                                          " as long as a " + kKindNames[earlier] + " (" +
                                                          std::to_string(length) + " bytes)"),
                       std::nullopt;
        }
    }
    // All four ranges must be pairwise disjoint, transport included, because unwrap tells a
    // transport of any length from a padded handshake of the same length only by its type field.
    for (size_t later = 1; later < 4; ++later) {
        for (size_t earlier = 0; earlier < later; ++earlier) {
            if (overlaps(settings.headers[later], settings.headers[earlier]))
                return check.fail(headerKeys[later], "H" + std::to_string(later + 1) + " overlaps H" +
                                                         std::to_string(earlier + 1) + "; each message kind needs its own values"),
                       std::nullopt;
        }
    }

    static const char* const signatureKeys[] = {"i1", "i2", "i3", "i4", "i5"};
    for (size_t index = 0; index < config.specialJunk.size(); ++index) {
        std::string what;
        auto packet = parseSignaturePacket(config.specialJunk[index], what);
        if (!packet)
            return check.fail(signatureKeys[index], "I" + std::to_string(index + 1) + " " + what), std::nullopt;
        if (!packet->tags.empty())
            settings.signatures.push_back(std::move(*packet));
    }
    return settings;
}

}
