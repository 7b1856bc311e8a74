#pragma once
#include <cstdint>
#include <span>

namespace velmora::engine {

// Padding, junk and header values only need to look random to an observer, not to be
// secret: a xoshiro256** generator seeded from the kernel keeps the per-datagram cost low.
class WireRandom
{
public:
    WireRandom();                        // seeded from getrandom()
    explicit WireRandom(uint64_t seed);  // repeatable, for tests

    uint64_t next();
    // Uniform in [low, high].
    uint64_t between(uint64_t low, uint64_t high);
    void fill(std::span<uint8_t> bytes);

private:
    void seed(uint64_t value);
    uint64_t m_state[4];
};

}
