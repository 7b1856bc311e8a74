#pragma once
#include <QString>
#include <optional>

namespace velmora::platform {

// Why the program cannot be started, found before anything is started for it; none when
// the launcher should try. Where a failed start costs the process something for good (the
// Unix launcher of this toolkit keeps a pipe per failed start), a program that is missing
// or not executable is never handed to it.
std::optional<QString> programStartRefusal(const QString& program);

}
