#include "platform/elevation.h"

namespace velmora::platform {

namespace {
// The high mandatory level: the token of an elevated administrator.
const QString kHighIntegritySid = QStringLiteral("S-1-16-12288");
}

QCoro::Task<bool> isElevated(CommandRunner runner)
{
    // A run that fails comes back as exit -1 with the error's text, which never holds the SID.
    const CommandResult result = co_await runner.run(CommandRequest::whoamiGroups());
    co_return result.output.contains(kHighIntegritySid);
}

}
