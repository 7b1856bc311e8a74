#pragma once
#include "tunnel/command_runner.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <chrono>
#include <optional>

namespace velmora {

// The round trip of the first reply time in `ping` output, in any language of Windows and
// in iputils' form: "[=<] number ms", a decimal comma read as a point, rounded half away
// from zero and raised to 1 ("time<1ms" gives 1). None when nothing matches.
std::optional<int> readPingTime(const QString& text);

// The reply times of a `ping` run sending `count` echoes: only lines holding "ttl=" are
// replies; the first `count` of them, padded with none to `count` entries.
QList<std::optional<int>> readPingReplies(const QString& output, int count);

// One echo through the system `ping`, waited for at most the time limit plus 1 s.
QCoro::Task<std::optional<int>> pingOnceIcmp(CommandRunner runner, QString host, std::optional<QString> source,
                                             std::chrono::milliseconds timeLimit);

// `count` echoes in one `ping` run with a 1 s wait each; `count` entries, none for a lost one.
QCoro::Task<QList<std::optional<int>>> pingSeriesIcmp(CommandRunner runner, QString host, int count);

}
