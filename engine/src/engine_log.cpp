/*
 * Writes one time-stamped line per call to standard error and flushes at once; vsnprintf cuts text
 * beyond 1023 bytes.
 */
#include "engine_log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>

namespace velmora::engine {

void engineLog(const char* format, ...)
{
    char stamp[16] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);

    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::fprintf(stderr, "%s velmora-engine: %s\n", stamp, text);
    std::fflush(stderr);
}

}
