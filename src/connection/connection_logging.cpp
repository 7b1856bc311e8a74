/*
 * Defines the connection logging category that the header declares.
 */
#include "connection/connection_logging.h"

Q_LOGGING_CATEGORY(lcConnection, "velmora.connection")
