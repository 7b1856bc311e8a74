/*
 * Defines the tunnel logging category that the header declares.
 */
#include "tunnel/tunnel_logging.h"

Q_LOGGING_CATEGORY(lcTunnel, "velmora.tunnel")
