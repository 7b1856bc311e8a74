/*
 * Implements WireRandom as a xoshiro256** generator. splitMix expands one 64-bit seed into the
 * four state words, next advances them, and between and fill draw on next for bounded values and
 * runs of bytes.
 */
#include "obfuscation/wire_random.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sys/random.h>

namespace velmora::engine {

namespace {

uint64_t rotate(uint64_t value, int by)
{
    // by must be 1 to 63; callers pass only 7 and 45.
    return (value << by) | (value >> (64 - by));
}

uint64_t splitMix(uint64_t& state)
{
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

}

WireRandom::WireRandom()
{
    uint64_t value = 0;
    // getrandom() on a few bytes only fails before the kernel's pool is ready, where the
    // address and time still give distinct streams.
    if (::getrandom(&value, sizeof value, 0) != ssize_t(sizeof value))
        value = uint64_t(reinterpret_cast<uintptr_t>(this)) ^ uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    seed(value);
}

WireRandom::WireRandom(uint64_t value)
{
    seed(value);
}

// Each splitMix call first advances value, so every state word comes from a different step of it,
// even for seed 0.
void WireRandom::seed(uint64_t value)
{
    for (uint64_t& word : m_state)
        word = splitMix(value);
}

uint64_t WireRandom::next()
{
    const uint64_t result = rotate(m_state[1] * 5, 7) * 9;
    const uint64_t shifted = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= shifted;
    m_state[3] = rotate(m_state[3], 45);
    return result;
}

uint64_t WireRandom::between(uint64_t low, uint64_t high)
{
    // For the full 64-bit range, span + 1 would wrap to 0, and next already covers every value.
    const uint64_t span = high - low;
    if (span == UINT64_MAX)
        return next();
    // Multiply and reject the short tail, so every value is equally likely.
    const uint64_t range = span + 1;
    __uint128_t product = __uint128_t(next()) * range;
    if (uint64_t(product) < range) {
        // threshold is 2^64 mod range, computed in unsigned arithmetic; draws whose low half falls
        // below it are redrawn, and the cheaper test above skips this modulo for most draws.
        // Example: between(10, 12) has range 3 and returns 10 plus the high 64 bits of next() × 3,
        // that is 0, 1 or 2.
        const uint64_t threshold = (0 - range) % range;
        while (uint64_t(product) < threshold)
            product = __uint128_t(next()) * range;
    }
    return low + uint64_t(product >> 64);
}

// The last word is cut to the bytes still needed, in host byte order; an empty span draws nothing.
void WireRandom::fill(std::span<uint8_t> bytes)
{
    size_t at = 0;
    while (at < bytes.size()) {
        const uint64_t word = next();
        const size_t count = std::min(sizeof word, bytes.size() - at);
        std::memcpy(bytes.data() + at, &word, count);
        at += count;
    }
}

}
