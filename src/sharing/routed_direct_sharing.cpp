#include "sharing/routed_direct_sharing.h"

#include "app/log_line.h"
#include "app/task_group.h"
#include "sharing/allocation_check.h"
#include "sharing/console_name_server.h"
#include "sharing/console_route_journal.h"
#include "sharing/direct_watch.h"
#include "sharing/sharing_error.h"
#include "sharing/sharing_logging.h"
#include "sharing/sharing_state_file.h"
#include "sharing/sharing_values.h"
#include "tunnel/connection_log.h"

#include <algorithm>

namespace velmora {

namespace {
const QString kGateway = QStringLiteral("10.66.0.1");
const QString kPrefix = QStringLiteral("اشتراک مستقیم — ");
}

bool PrewarmMemory::firstTime(const ConsoleNameServer& server)
{
    // Entries whose followed object is gone are removed first, so a later server that reuses a
    // freed identity counts as new again; entries that never had an object stay.
    std::erase_if(m_seen, [](const Seen& seen) { return seen.tracked && !seen.object; });
    const bool seenBefore = std::any_of(m_seen.begin(), m_seen.end(),
                                        [&](const Seen& seen) { return seen.identity == server.identity(); });
    if (seenBefore)
        return false;
    QObject* object = server.lifetime();
    // tracked records whether there was an object at all, since a null QPointer alone cannot tell
    // a destroyed object from none.
    m_seen.push_back(Seen{server.identity(), object, object != nullptr});
    return true;
}

DirectServices DirectServices::process()
{
    // Allocated once and never freed, so the reference stays valid for the whole run.
    static PrewarmMemory* prewarmed = new PrewarmMemory(); // for the whole run
    return DirectServices{SharingValues::instance(),
                          SharingStateFile::instance(),
                          ConsoleRouteJournal::instance(),
                          DirectWatch::instance(),
                          *prewarmed,
                          [](const QString& line) { ConnectionLog::instance().line(line); }};
}

RoutedDirectSharing::RoutedDirectSharing(SharingLogSink log, DirectServices services)
    : m_log(std::move(log))
    , m_services(std::move(services))
{
}

void RoutedDirectSharing::log(const QString& text) const
{
    if (m_log)
        m_log(kPrefix + text);
}

void RoutedDirectSharing::checkAllocation(const ConsoleAllocation& allocation) const
{
    if (isAcceptableAllocation(allocation))
        return;
    log(QStringLiteral("پاسخِ سرور پذیرفتنی نبود: ") + allocation.text());
    throw SharingError(QStringLiteral("پاسخِ سرور برای نشانیِ کنسول درست نبود."));
}

QCoro::Task<bool> RoutedDirectSharing::ensureDirectListener(std::shared_ptr<ConsoleNameServer> server)
{
    const DirectServices services = m_services;
    // 1. Listeners of another sharing go first.
    const QStringList held = server->consoleAddresses();
    // Any held address other than the gateway means another sharing's listeners: all are dropped,
    // a gateway listener among them, and the gateway is added again below.
    if (std::any_of(held.begin(), held.end(), [](const QString& address) { return address != kGateway; }))
        server->dropConsoleListeners();
    // 2.
    co_await server->addConsoleListener(kGateway);
    // 3.
    if (co_await server->selfTest(kGateway)) {
        // Only the first successful self-test for a given server starts the step; later calls for
        // the same server skip it.
        if (services.prewarmed.firstTime(*server))
            firstListenerStep(server, services); // not awaited
        co_return true;
    }
    // 4.
    if (services.connectionLog)
        services.connectionLog(kPrefix + QStringLiteral("نامسرور روی 10.66.0.1 جواب نداد"));
    co_return false;
}

QCoro::Task<> RoutedDirectSharing::firstListenerStep(std::shared_ptr<ConsoleNameServer> server, DirectServices services)
{
    // The task runs with nobody awaiting it, so every exception is caught here and only logged.
    try {
        // 1. What the console used in earlier sessions opens at once.
        const QStringList learned = services.journal.load();
        if (!learned.isEmpty()) {
            const int reopened = co_await server->reopenAddresses(learned);
            if (services.connectionLog)
                services.connectionLog(kPrefix + QString::number(reopened) + QStringLiteral(" مسیرِ نشستِ قبل برگشت"));
        }
        // 2.
        const int warmed = co_await server->prewarmConsoleNames();
        if (services.connectionLog)
            services.connectionLog(kPrefix + QStringLiteral("پیشگرمِ PSN: ") + QString::number(warmed) + QStringLiteral(" مسیر"));
    } catch (...) {
        logLine(lcSharing(), kPrefix + currentExceptionText());
    }
}

void RoutedDirectSharing::startDirectWatch()
{
    // The watch gets a copy of this component whose log() lines go into the connection log, still
    // with this class's prefix.
    m_services.watch.start(withLog(m_services.connectionLog));
}

void RoutedDirectSharing::stopDirectWatch()
{
    m_services.watch.stop();
}

}
