// libFuzzer entry over the receiving side of the wire obfuscation: any datagram from the
// network is either dropped untouched or gives a sound WireGuard message, without a heap
// allocation. The signature tag reader sees outside text too and must hold together.
#include "obfuscation/wire_transform.h"

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace velmora::engine;

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Only this thread's allocations count: libFuzzer's own threads allocate at any time.
thread_local bool t_counting = false;
thread_local size_t t_allocations = 0;
void countAllocation(const volatile void*, size_t)
{
    if (t_counting)
        ++t_allocations;
}
void ignoreFree(const volatile void*) {}

ObfuscationSettings obfuscated()
{
    ObfuscationSettings settings;
    settings.junkCount = 3;
    settings.junkMin = 10;
    settings.junkMax = 90;
    settings.padding = {15, 25, 7, 9};
    settings.headers = {{{100, 200}, {300, 300}, {400, 500}, {600, 0xffffffff}}};
    return settings;
}

void unwrapOne(const WireTransform& transform, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> datagram(data, data + size);
    const std::vector<uint8_t> original = datagram;
    t_counting = true;
    const auto message = transform.unwrap(datagram);
    t_counting = false;
    check(t_allocations == 0);
    if (!message) {
        check(datagram == original);
        return;
    }
    const auto kind = WireTransform::plainKind(*message);
    check(kind.has_value());
    const size_t padding = transform.settings().padding[size_t(*kind) - 1];
    check(message->data() == datagram.data() + padding);
    check(message->size() == datagram.size() - padding);
    check(std::memcmp(message->data() + 4, original.data() + padding + 4, message->size() - 4) == 0);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const WireTransform plain{ObfuscationSettings{}};
    static const WireTransform wrapped{obfuscated()};
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(countAllocation, ignoreFree) != 0;
    (void)hooked;

    unwrapOne(plain, data, size);
    unwrapOne(wrapped, data, size);

    std::string error;
    const auto packet = parseSignaturePacket({reinterpret_cast<const char*>(data), size}, error);
    check(packet.has_value() || !error.empty());
    if (packet) {
        check(packet->size() <= kMaxDatagram);
        for (const SignatureTag& tag : packet->tags)
            check(tag.length > 0 && (tag.kind != SignatureTag::Kind::bytes || tag.bytes.size() == tag.length));
    }
    return 0;
}
