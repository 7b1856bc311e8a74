#pragma once
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace velmora::platform {

// The arguments of the system `ping` for `count` echo requests to `host`, each waited for
// at most `wait`, sent from `source` when one is given.
QStringList pingArguments(int count, std::chrono::milliseconds wait, const std::optional<QString>& source,
                          const QString& host);

}
