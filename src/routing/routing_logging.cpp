/*
 * Defines the routing logging category that lcRouting() returns for these sources.
 */
#include "routing/routing_logging.h"

Q_LOGGING_CATEGORY(lcRouting, "velmora.routing")
