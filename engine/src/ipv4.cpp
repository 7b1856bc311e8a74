/*
 * Parses and formats dotted IPv4 text strictly, with addresses in host byte order.
 */
#include "ipv4.h"

#include <charconv>

namespace velmora::engine {

namespace {
std::optional<unsigned> parseDecimal(std::string_view text, unsigned max)
{
    // One to three characters, all digits: leading zeros pass ("007" is 7), and from_chars rejects
    // signs and spaces.
    if (text.empty() || text.size() > 3)
        return std::nullopt;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}
}

std::string_view trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<uint32_t> parseIpv4(std::string_view text)
{
    uint32_t address = 0;
    for (int part = 0; part < 4; ++part) {
        const size_t dot = text.find('.');
        const bool last = part == 3;
        // A dot must follow each of the first three parts and not the fourth, so "1.2.3" fails at
        // the third part and "1.2.3.4.5" at the fourth.
        if (last != (dot == std::string_view::npos))
            return std::nullopt;
        const auto octet = parseDecimal(last ? text : text.substr(0, dot), 255);
        if (!octet)
            return std::nullopt;
        address = (address << 8) | *octet;
        if (!last)
            text.remove_prefix(dot + 1);
    }
    return address;
}

std::string formatIpv4(uint32_t address)
{
    return std::to_string(address >> 24) + '.' + std::to_string((address >> 16) & 0xff) + '.'
        + std::to_string((address >> 8) & 0xff) + '.' + std::to_string(address & 0xff);
}

std::optional<Ipv4Prefix> parseIpv4Prefix(std::string_view text)
{
    const size_t slash = text.find('/');
    // With no slash, substr takes the whole text and the prefix stays /32; a trailing slash with
    // nothing after it fails because the length is empty.
    const auto address = parseIpv4(text.substr(0, slash));
    if (!address)
        return std::nullopt;
    Ipv4Prefix prefix{*address, 32};
    if (slash != std::string_view::npos) {
        const auto length = parseDecimal(text.substr(slash + 1), 32);
        if (!length)
            return std::nullopt;
        prefix.length = int(*length);
    }
    return prefix;
}

std::string formatNetwork(const Ipv4Prefix& prefix)
{
    return formatIpv4(prefix.network()) + '/' + std::to_string(prefix.length);
}

}
