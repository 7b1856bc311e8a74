#pragma once
#include <QString>
#include <optional>

namespace velmora::test {

// One `ping` from the source address; the round trip in milliseconds, or none.
std::optional<double> pingOnce(const QString& source, const QString& target, int waitSeconds = 2);

}
