/*
 * Reduced motion means client-area animations are off; a failed system query reports no
 * preference.
 */
#include "platform/reduced_motion.h"

#include <windows.h>

namespace velmora::platform {

bool prefersReducedMotion()
{
    BOOL animations = TRUE;
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animations, 0))
        return false;
    return animations == FALSE;
}

}
