#pragma once
#include <QString>

namespace velmora {

// What every system command ends in. exitCode is -1 when the run could not be started,
// failed in the launcher or ran out of time; output then holds the error's text.
// Otherwise output is standard output immediately followed by standard error, untrimmed.
struct CommandResult
{
    int exitCode = -1;
    QString output;

    bool operator==(const CommandResult&) const = default;
};

}
