// The two entry points the client looks up by name.
#include "engine_probe.h"
#include "tunnel_host.h"
#include "utf16.h"

#include <cstdint>

// C linkage and default visibility keep both names unmangled and exported from the library.
#define VELMORA_ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

// A null path returns 1; any exception becomes 5 instead of unwinding into a C caller.
VELMORA_ENGINE_EXPORT int VelmoraEngineService(const char16_t* configPath)
{
    if (!configPath)
        return 1;
    try {
        return velmora::engine::runTunnelService(velmora::engine::utf8FromUtf16(configPath));
    } catch (...) {
        return 5; // nothing may cross into the caller
    }
}

// Null arguments and any exception both give −1.
VELMORA_ENGINE_EXPORT int32_t VelmoraEngineProbe(const char16_t* config, const char16_t* target, uint32_t timeLimitMs, uint32_t attempts)
{
    if (!config || !target)
        return -1;
    try {
        return velmora::engine::runEngineProbe(velmora::engine::utf8FromUtf16(config), velmora::engine::utf8FromUtf16(target),
                                               timeLimitMs, attempts);
    } catch (...) {
        return -1;
    }
}
