#pragma once
#include <QLoggingCategory>

// Debug output of the connection ("velmora.connection").
Q_DECLARE_LOGGING_CATEGORY(lcConnection)
