#pragma once
#include <QLoggingCategory>

// Debug output of the tunnel subsystem ("velmora.tunnel").
Q_DECLARE_LOGGING_CATEGORY(lcTunnel)
