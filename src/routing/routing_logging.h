#pragma once
#include <QLoggingCategory>

// Debug output of the routing subsystem ("velmora.routing").
Q_DECLARE_LOGGING_CATEGORY(lcRouting)
