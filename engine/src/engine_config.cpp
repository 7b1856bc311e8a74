/*
 * Parses INI-style tunnel text into an EngineConfig, in client form with one [Peer] or node form
 * with [Interface] only. Parser walks the text line by line. readLine tracks the section, rejects
 * repeated keys through m_seen, records each [Interface] key's line and hands values to
 * readInterface or readPeer, which validate and store them. finish then checks required settings
 * and cross-field rules. The first failure stops parsing with one message in the caller's error
 * string; free helpers decode base64 keys, convert keys to and from hex and parse AllowedIPs
 * entries.
 */
#include "engine_config.h"

#include "obfuscation/obfuscation_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>

namespace velmora::engine {

namespace {

std::string lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// Always yields at least one item: "" gives one empty item, and "a,,b" gives a, an empty item,
// then b; callers decide what an empty item means.
std::vector<std::string_view> splitList(std::string_view value)
{
    std::vector<std::string_view> items;
    while (true) {
        const size_t comma = value.find(',');
        items.push_back(trimmed(value.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        value.remove_prefix(comma + 1);
    }
    return items;
}

// The whole text must be consumed, so "12x" and "" fail. A leading '+' fails because from_chars
// refuses it, and overflow or a value outside [min, max] fails too.
std::optional<long long> parseInteger(std::string_view text, long long min, long long max)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

// "100-200" gives 100..200 and a lone "7" gives 7..7; a reversed "200-100" is refused. A leading
// '-' leaves an empty low part, which fails.
std::optional<HeaderRange> parseHeaderRange(std::string_view text)
{
    const size_t dash = text.find('-');
    const auto low = parseInteger(trimmed(text.substr(0, dash)), 0, 0xffffffffLL);
    const auto high = dash == std::string_view::npos ? low : parseInteger(trimmed(text.substr(dash + 1)), 0, 0xffffffffLL);
    if (!low || !high || *low > *high)
        return std::nullopt;
    return HeaderRange{uint32_t(*low), uint32_t(*high)};
}

// Anything that is not an IPv4 address must be letters, digits, dots and hyphens, so a name like
// corp.local passes.
bool validDnsEntry(std::string_view entry)
{
    if (parseIpv4(entry))
        return true;
    // wg-quick also takes search domains here.
    return !entry.empty() && std::all_of(entry.begin(), entry.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-';
    });
}

class Parser
{
public:
    // node selects the node-file rules: no [Peer] section, and ListenPort required.
    Parser(std::string& error, bool node) : m_error(error), m_node(node) {}

    std::optional<EngineConfig> run(std::string_view text)
    {
        // number counts every line, blank ones included, so messages point at the real line. The
        // number == 0 test makes empty text still pass once through readLine.
        int number = 0;
        while (!text.empty() || number == 0) {
            ++number;
            const size_t end = text.find('\n');
            const std::string_view line = trimmed(text.substr(0, end));
            // Text that ends in a newline stops after its last line instead of reading an extra
            // empty one.
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            if (!readLine(line, number))
                return std::nullopt;
            if (text.empty())
                break;
        }
        return finish();
    }

private:
    enum class Section { none, interface, peer };

    bool fail(int line, const std::string& what)
    {
        m_error = line > 0 ? "line " + std::to_string(line) + ": " + what : what;
        return false;
    }

    bool readLine(std::string_view line, int number)
    {
        if (line.empty() || line.front() == '#')
            return true;
        if (line.front() == '[') {
            // Section headers match case-insensitively but exactly, so "[ Peer ]" with inner
            // spaces is an unknown section.
            const std::string name = lower(line);
            if (name == "[interface]") {
                if (m_seenInterface)
                    return fail(number, "a second [Interface] section");
                m_seenInterface = true;
                m_section = Section::interface;
                return true;
            }
            if (name == "[peer]") {
                if (m_node)
                    return fail(number, "a node's file has no [Peer] section; its peers are added over the control socket");
                if (!m_seenInterface)
                    return fail(number, "[Peer] before [Interface]");
                if (m_seenPeer)
                    return fail(number, "a second [Peer] section; this engine serves one peer");
                m_seenPeer = true;
                m_section = Section::peer;
                return true;
            }
            return fail(number, "unknown section " + std::string(line));
        }
        const size_t equals = line.find('=');
        // A line starting with '=' has no key and is refused like one with no '='.
        if (equals == std::string_view::npos || equals == 0)
            return fail(number, "expected \"Key = value\"");
        if (m_section == Section::none)
            return fail(number, "a setting outside any section");
        const std::string key = lower(trimmed(line.substr(0, equals)));
        const std::string_view value = trimmed(line.substr(equals + 1));
        // Keys are tracked per section with an i. or p. prefix, so one name in both [Interface]
        // and [Peer] is not a repeat.
        const std::string seenKey = (m_section == Section::interface ? "i." : "p.") + key;
        // These three skip the repeat check. DNS and AllowedIPs accumulate across lines, while
        // Address still accepts only one value.
        const bool repeatable = key == "address" || key == "dns" || key == "allowedips";
        if (!repeatable && !m_seen.insert({seenKey, number}).second)
            return fail(number, key + " is given twice");
        m_seen.insert({seenKey, number});
        // lines keeps the last line on which each [Interface] key appeared.
        if (m_section == Section::interface)
            m_config.lines[key] = number;
        return m_section == Section::interface ? readInterface(key, value, number) : readPeer(key, value, number);
    }

    // The range is checked before narrowing, so the int cast cannot overflow for the bounds used
    // here (at most 65535).
    bool readNumber(std::string_view value, long long min, long long max, int& out, int number, const std::string& key)
    {
        const auto parsed = parseInteger(value, min, max);
        if (!parsed)
            return fail(number, key + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max));
        out = int(*parsed);
        return true;
    }

    bool readInterface(const std::string& key, std::string_view value, int number)
    {
        if (key == "privatekey") {
            const auto decoded = decodeKey(value);
            if (!decoded)
                return fail(number, "PrivateKey is not a 32-byte base64 key");
            m_config.privateKey = *decoded;
            return true;
        }
        if (key == "address") {
            // Every comma-separated item is parsed; a second address, on this line or a later one,
            // is refused.
            for (const std::string_view item : splitList(value)) {
                const auto prefix = parseIpv4Prefix(item);
                if (!prefix)
                    return fail(number, "Address \"" + std::string(item) + "\" is not an IPv4 address with a prefix length");
                if (m_hasAddress)
                    return fail(number, "more than one Address; this engine takes one IPv4 address");
                m_config.address = *prefix;
                m_hasAddress = true;
            }
            return true;
        }
        if (key == "dns") {
            for (const std::string_view item : splitList(value)) {
                if (!validDnsEntry(item))
                    return fail(number, "DNS entry \"" + std::string(item) + "\" is neither an address nor a domain");
                m_config.dns.emplace_back(item);
            }
            return true;
        }
        // The default of 1420 stays when MTU is absent.
        if (key == "mtu")
            return readNumber(value, 576, 65535, m_config.mtu, number, "MTU");
        if (key == "listenport") {
            int port = 0;
            if (!readNumber(value, 0, 65535, port, number, "ListenPort"))
                return false;
            m_config.listenPort = port;
            return true;
        }
        // Jc, Jmin, Jmax and S1–S4 are handled through member pointers, each taking 0–65535.
        static const std::map<std::string, int EngineConfig::*> junk = {
            {"jc", &EngineConfig::jc}, {"jmin", &EngineConfig::jmin}, {"jmax", &EngineConfig::jmax},
            {"s1", &EngineConfig::s1}, {"s2", &EngineConfig::s2}, {"s3", &EngineConfig::s3}, {"s4", &EngineConfig::s4},
        };
        if (const auto found = junk.find(key); found != junk.end())
            return readNumber(value, 0, 65535, m_config.*(found->second), number, key);
        // H1–H4 fill headers[0..3] by digit minus '1', so h3 sets headers[2].
        if (key.size() == 2 && key[0] == 'h' && key[1] >= '1' && key[1] <= '4') {
            const auto range = parseHeaderRange(value);
            if (!range)
                return fail(number, "H" + key.substr(1) + " must be a number or a range like 100-200");
            m_config.headers[size_t(key[1] - '1')] = *range;
            return true;
        }
        // I1–I5 are stored verbatim, with no check here.
        if (key.size() == 2 && key[0] == 'i' && key[1] >= '1' && key[1] <= '5') {
            m_config.specialJunk[size_t(key[1] - '1')] = std::string(value);
            return true;
        }
        // Hook commands are refused rather than silently ignored.
        if (key == "preup" || key == "postup" || key == "predown" || key == "postdown")
            return fail(number, "commands in the configuration are not run by this engine");
        return fail(number, "unknown setting \"" + key + "\" in [Interface]");
    }

    bool readPeer(const std::string& key, std::string_view value, int number)
    {
        // Both keys share one decoder. emplace() creates the optional preshared key, and the
        // decoded value is then assigned into it.
        if (key == "publickey" || key == "presharedkey") {
            const auto decoded = decodeKey(value);
            if (!decoded)
                return fail(number, (key == "publickey" ? "PublicKey" : "PresharedKey") + std::string(" is not a 32-byte base64 key"));
            (key == "publickey" ? m_config.peerPublicKey : m_config.presharedKey.emplace()) = *decoded;
            m_hasPublicKey = m_hasPublicKey || key == "publickey";
            return true;
        }
        if (key == "endpoint") {
            // The last colon splits host from port, so "host:51820" gives port 51820. Port 0, a
            // missing port and an empty host (leading colon) are refused.
            const size_t colon = value.rfind(':');
            const auto port = colon == std::string_view::npos ? std::nullopt : parseInteger(value.substr(colon + 1), 1, 65535);
            if (!port || colon == 0)
                return fail(number, "Endpoint must be host:port");
            m_config.endpointHost = std::string(value.substr(0, colon));
            m_config.endpointPort = uint16_t(*port);
            return true;
        }
        if (key == "allowedips") {
            for (const std::string_view item : splitList(value)) {
                if (item.empty())
                    continue;
                const auto entry = parseAllowedEntry(item);
                if (!entry)
                    return fail(number, "AllowedIPs entry \"" + std::string(item) + "\" is not an IPv4 prefix");
                // Entries equal by protocol, length and network are dropped, keeping first-seen
                // order; empty items such as those from a trailing comma are skipped.
                if (std::find(m_config.allowed.begin(), m_config.allowed.end(), *entry) == m_config.allowed.end())
                    m_config.allowed.push_back(*entry);
            }
            return true;
        }
        if (key == "persistentkeepalive") {
            // "off" in any letter case means 0, the same as a written 0.
            if (lower(value) == "off") {
                m_config.persistentKeepalive = 0;
                return true;
            }
            return readNumber(value, 0, 65535, m_config.persistentKeepalive, number, "PersistentKeepalive");
        }
        return fail(number, "unknown setting \"" + key + "\" in [Peer]");
    }

    std::optional<EngineConfig> finish()
    {
        // fail sets m_error and returns false; the comma operator discards that and returns
        // nullopt.
        if (!m_seenInterface)
            return fail(0, "no [Interface] section"), std::nullopt;
        if (!m_seenPeer && !m_node)
            return fail(0, "no [Peer] section"), std::nullopt;
        // Node files need a ListenPort above 0, while client files need PublicKey and Endpoint.
        // PrivateKey is detected through m_seen because a key array has no empty state.
        const std::pair<bool, const char*> required[] = {
            {m_seen.count("i.privatekey") > 0, "PrivateKey"}, {m_hasAddress, "Address"},
            {m_node || m_hasPublicKey, "PublicKey"}, {m_node || !m_config.endpointHost.empty(), "Endpoint"},
            {!m_node || (m_config.listenPort && *m_config.listenPort > 0), "ListenPort"},
        };
        for (const auto& [present, name] : required)
            if (!present)
                return fail(0, std::string(name) + " is missing"), std::nullopt;
        // Reported at Jmin's recorded line. If Jmin was never given, jmin is 0 and cannot exceed
        // jmax, so this branch is not reached.
        if (m_config.jmin > m_config.jmax)
            return fail(m_seen["i.jmin"], "Jmin is larger than Jmax"), std::nullopt;
        // Obfuscation values the wire cannot carry refuse the file like any malformed line.
        if (!ObfuscationSettings::fromConfig(m_config, m_error))
            return std::nullopt;
        return m_config;
    }

    std::string& m_error;
    bool m_node;
    EngineConfig m_config;
    Section m_section = Section::none;
    bool m_seenInterface = false, m_seenPeer = false, m_hasAddress = false, m_hasPublicKey = false;
    std::map<std::string, int> m_seen;
};

// Standard base64 alphabet; '=' and any other character give -1, which decodeKey rejects.
int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}

std::string AllowedEntry::text() const
{
    return (protocol.empty() ? std::string() : protocol + ':') + formatNetwork(prefix);
}

bool AllowedEntry::operator==(const AllowedEntry& other) const
{
    // Prefixes are compared by length and network() rather than by the raw address.
    return protocol == other.protocol && prefix.length == other.prefix.length && prefix.network() == other.prefix.network();
}

std::optional<AllowedEntry> parseAllowedEntry(std::string_view text)
{
    AllowedEntry entry;
    for (const char* protocol : {"udp", "tcp"}) {
        const std::string tag = std::string(protocol) + ':';
        if (text.size() > tag.size() && lower(text.substr(0, tag.size())) == tag) {
            entry.protocol = protocol;
            text.remove_prefix(tag.size());
        }
    }
    const auto prefix = parseIpv4Prefix(text);
    if (!prefix)
        return std::nullopt;
    entry.prefix = *prefix;
    return entry;
}

std::optional<Key> decodeKey(std::string_view text)
{
    // A 32-byte key is 43 symbols plus one '=' pad; a 43rd character of '=' (double padding) is
    // refused.
    if (text.size() != 44 || text[43] != '=' || text[42] == '=')
        return std::nullopt;
    Key key{};
    uint32_t bits = 0;
    int count = 0;
    size_t out = 0;
    // Each symbol adds 6 bits, and a byte is emitted once 8 or more are pending; after 43 symbols,
    // count ends at 2.
    for (size_t i = 0; i < 43; ++i) {
        const int value = base64Value(text[i]);
        if (value < 0)
            return std::nullopt;
        bits = (bits << 6) | uint32_t(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            if (out < key.size())
                key[out++] = uint8_t(bits >> count);
        }
    }
    // 43 symbols carry 258 bits; the last two must be zero in a canonical key.
    if (out != key.size() || (bits & ((1u << count) - 1)) != 0)
        return std::nullopt;
    return key;
}

std::string keyToHex(const Key& key)
{
    // Lower-case hex, high nibble first, two digits per byte: 64 characters in all.
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const uint8_t byte : key) {
        hex += digits[byte >> 4];
        hex += digits[byte & 0xf];
    }
    return hex;
}

std::optional<Key> keyFromHex(std::string_view hex)
{
    if (hex.size() != 64)
        return std::nullopt;
    Key key{};
    for (size_t i = 0; i < 32; ++i) {
        uint8_t byte = 0;
        // Each pair must be two hex digits of either case; a sign or any other character fails.
        const auto [end, error] = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, byte, 16);
        if (error != std::errc() || end != hex.data() + 2 * i + 2)
            return std::nullopt;
        key[i] = byte;
    }
    return key;
}

// Each call uses a fresh Parser whose error reference is the caller's string.
std::optional<EngineConfig> parseEngineConfig(std::string_view text, std::string& error)
{
    return Parser(error, false).run(text);
}

std::optional<EngineConfig> parseNodeConfig(std::string_view text, std::string& error)
{
    return Parser(error, true).run(text);
}

}
