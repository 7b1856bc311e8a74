#pragma once
#include <QCoroTask>
#include <QString>
#include <optional>

namespace velmora::test {

// One `ping` from the source address; the round trip in milliseconds, or none. Waits on
// the event loop, so servers of the test's own thread keep answering meanwhile.
QCoro::Task<std::optional<double>> pingOnce(QString source, QString target, int waitSeconds = 2);

}
