#include "platform/elevation.h"

#include <QCoroProcess>
#include <QProcess>

namespace velmora::platform {

namespace {
// The high mandatory level: the token of an elevated administrator.
const QByteArray kHighIntegritySid = QByteArrayLiteral("S-1-16-12288");
// whoami answers at once; the limit only keeps a hung run from holding a bring-up forever.
constexpr int kWhoamiLimitMs = 60000;
}

QCoro::Task<bool> isElevated()
{
    QProcess whoami;
    whoami.setProgram(QStringLiteral("whoami"));
    whoami.setArguments(QStringList(QStringLiteral("/groups")));
    auto run = qCoro(whoami);
    if (!co_await run.start())
        co_return false;
    if (!co_await run.waitForFinished(kWhoamiLimitMs))
        co_return false;
    co_return whoami.readAllStandardOutput().contains(kHighIntegritySid);
}

}
