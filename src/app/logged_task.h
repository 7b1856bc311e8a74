#pragma once
#include <QCoroTask>
#include <QLoggingCategory>
#include <QString>

namespace velmora {

// Lets `task` run to its end with no one awaiting it; what it throws becomes a log line in
// `category`, after `prefix`, instead of being lost.
void startLogged(QCoro::Task<> task, const QLoggingCategory& category, QString prefix);

}
