#include "platform/memory_release.h"

#include <windows.h>

namespace velmora::platform {

void releaseFreedMemory()
{
    HeapCompact(GetProcessHeap(), 0);
    // Pages still in use come back on their next touch; the freed ones are gone for good.
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}

}
