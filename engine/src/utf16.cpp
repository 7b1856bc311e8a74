/*
 * Converts NUL-terminated UTF-16 to UTF-8 one code point at a time, joining surrogate pairs.
 */
#include "utf16.h"

namespace velmora::engine {

namespace {
void append(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
}
}

std::string utf8FromUtf16(const char16_t* text)
{
    std::string out;
    if (!text)
        return out;
    for (const char16_t* p = text; *p; ++p) {
        const char16_t unit = *p;
        // A high surrogate followed by a low one: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. At the end p[1] is the NUL, which fails the low test.
        if (unit >= 0xd800 && unit <= 0xdbff && p[1] >= 0xdc00 && p[1] <= 0xdfff) {
            append(out, 0x10000 + ((char32_t(unit) - 0xd800) << 10) + (char32_t(p[1]) - 0xdc00));
            ++p;
        } else if (unit >= 0xd800 && unit <= 0xdfff) {
            append(out, 0xfffd);
        } else {
            append(out, unit);
        }
    }
    return out;
}

}
