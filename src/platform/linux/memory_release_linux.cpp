#include "platform/memory_release.h"

#include <malloc.h>

namespace velmora::platform {

void releaseFreedMemory()
{
    // glibc keeps freed blocks in its arenas; trimming returns the free pages to the kernel.
    malloc_trim(0);
}

}
