/*
 * Defines the lcSharing logging category, named velmora.sharing.
 */
#include "sharing/sharing_logging.h"

Q_LOGGING_CATEGORY(lcSharing, "velmora.sharing")
