/*
 * Holds the WinNAT health logic shared by every system. checkHealth awaits the subclass's
 * examine() and turns the result into a WinNatHealth through judge(). Log lines get the WinNAT
 * prefix and are skipped when the sink is empty. The process-wide watch holds the last logged
 * failure; judge() uses it to log a repeated failure only once and clears it whenever session
 * counts come back.
 */
#include "sharing/watched_winnat_sharing.h"

#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"
#include "sharing/winnat_watch.h"
#include "tunnel/connection_log.h"

namespace velmora {

namespace {
const QString kPrefix = QStringLiteral("اشتراک WinNAT — ");
}

WinNatServices WinNatServices::process(std::function<std::unique_ptr<IcsSharing>(SharingLogSink)> ics)
{
    // Binds the process singletons; the connection-log sink writes each line as it is given.
    return WinNatServices{SharingValues::instance(),
                          SharingStateFile::instance(),
                          WinNatWatch::instance(),
                          [](const QString& line) { ConnectionLog::instance().line(line); },
                          std::move(ics)};
}

WatchedWinNatSharing::WatchedWinNatSharing(SharingLogSink log, WinNatServices services)
    : m_log(std::move(log))
    , m_services(std::move(services))
{
}

void WatchedWinNatSharing::log(const QString& text) const
{
    if (m_log)
        m_log(kPrefix + text);
}

QCoro::Task<WinNatHealth> WatchedWinNatSharing::checkHealth(QString adapter)
{
    const WinNatCheck check = co_await examine(adapter);
    co_return judge(check);
}

WinNatHealth WatchedWinNatSharing::judge(const WinNatCheck& check) const
{
    switch (check.kind) {
    case WinNatCheck::Kind::needsEnable:
        return WinNatHealth::needsEnable;
    case WinNatCheck::Kind::tunnelDown:
        return WinNatHealth::tunnelDown;
    case WinNatCheck::Kind::down:
        return WinNatHealth::down;
    case WinNatCheck::Kind::sessions:
        // Clearing it lets the next failure be logged, even if it repeats one logged earlier.
        m_services.watch.lastFailure.reset();
        // Any good session wins. Good 2 and bad 5 is verified; good 0 and bad 0 is pending; good 0
        // and bad 3 is leaking and logged.
        if (check.good > 0)
            return WinNatHealth::verified;
        if (check.bad < 1)
            return WinNatHealth::pending;
        log(QStringLiteral("نشستها با ") + check.via + QStringLiteral(" بیرون رفتند، نه با نشانیِ تونل (") + check.tunnel
            + QStringLiteral(")"));
        return WinNatHealth::leaking;
    case WinNatCheck::Kind::failed:
        break;
    }
    // Logged only when the text differs from the last one, so a watch failing the same way each
    // round writes it once.
    if (m_services.watch.lastFailure != check.failure) {
        m_services.watch.lastFailure = check.failure;
        log(QStringLiteral("بازبینی نشد: ") + check.failure);
    }
    return WinNatHealth::failed;
}

void WatchedWinNatSharing::startWinNatWatch()
{
    // The watch gets a copy that writes prefixed lines to the connection log, even when this
    // component's own sink is empty.
    m_services.watch.start(withLog(m_services.connectionLog));
}

void WatchedWinNatSharing::stopWinNatWatch()
{
    m_services.watch.stop();
}

}
