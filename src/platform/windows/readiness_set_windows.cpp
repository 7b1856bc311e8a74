#include "platform/readiness_set.h"

namespace velmora::platform {

// Windows' event loop watches each socket itself (WSAAsyncSelect); there is no set here.
std::intptr_t openReadinessSet()
{
    return -1;
}

void closeReadinessSet(std::intptr_t)
{
}

bool addToReadinessSet(std::intptr_t, std::intptr_t, std::uint64_t)
{
    return false;
}

bool addToReadinessSetOnce(std::intptr_t, std::intptr_t, std::uint64_t)
{
    return false;
}

bool rearmInReadinessSet(std::intptr_t, std::intptr_t, std::uint64_t)
{
    return false;
}

void removeFromReadinessSet(std::intptr_t, std::intptr_t)
{
}

int takeReadySockets(std::intptr_t, std::uint64_t*, int)
{
    return 0;
}

}
