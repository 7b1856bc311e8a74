#pragma once
#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

namespace velmora {

// The whole milliseconds a TCP connection to host and port took to open (the connection
// is dropped at once); none on failure or when the limit passes. The raw value may be 0.
QCoro::Task<std::optional<int>> tcpConnectTime(QString host, quint16 port, std::chrono::milliseconds timeLimit);

// The same with a 0 raised to 1, as target measurements count it.
QCoro::Task<std::optional<int>> tcpConnectSample(QString host, quint16 port,
                                                 std::chrono::milliseconds timeLimit = std::chrono::seconds(2));

}
