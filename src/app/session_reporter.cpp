/*
 * Reports device registration and the start, heartbeats and end of a play session to the sessions
 * API. Each coroutine keeps a QPointer to itself and rechecks it and m_disposed after every await,
 * since the reporter can be destroyed or disposed while a request is pending. revokedBy is the
 * shared error path: a session_revoked ApiError stops the heartbeat, forgets the play session and
 * passes the server's message to the revocation handler. The heartbeat runs only between a
 * successful start and its end, a not_found answer, a revocation or disposal.
 */
#include "app/session_reporter.h"

#include "api/api_error.h"
#include "api/os_description.h"
#include "api/records/device_info.h"
#include "api/records/play_session.h"
#include "api/sessions_api.h"
#include "app/device_fingerprint.h"
#include "app/log_line.h"
#include "app/task_group.h"

#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcSessions, "velmora.sessions")

namespace velmora {

SessionReporter::SessionReporter(std::unique_ptr<SessionsApi> api, SettingsStore& store, RevokedHandler onRevoked,
                                 std::chrono::milliseconds heartbeatPeriod, QObject* parent)
    : QObject(parent), m_api(std::move(api)), m_store(store), m_onRevoked(std::move(onRevoked))
{
    m_heartbeat.setParent(this);
    m_heartbeat.setInterval(heartbeatPeriod);
    connect(&m_heartbeat, &QTimer::timeout, this, [this] { beat(); });
}

// dispose returns at once when already run, so an earlier explicit dispose makes this a no-op.
SessionReporter::~SessionReporter() { dispose(); }

bool SessionReporter::revokedBy(const std::exception& error)
{
    const auto* api = dynamic_cast<const ApiError*>(&error);
    // Any other error, including an ApiError with another code, leaves all state as it was.
    if (!api || api->code != QStringLiteral("session_revoked"))
        return false;
    m_heartbeat.stop();
    m_playSessionId.reset();
    if (m_onRevoked)
        m_onRevoked(api->message);
    return true;
}

void SessionReporter::registerDevice(QString hostName, QString osText)
{
    // Not awaited: registration runs on its own, and a failure ends as a log line or a revocation.
    runRegistration(std::move(hostName), std::move(osText));
}

QCoro::Task<> SessionReporter::runRegistration(QString hostName, QString osText)
{
    QPointer<SessionReporter> self(this);
    DeviceInfo info;
    info.fingerprint = deviceFingerprint(m_store);
    info.name = hostName;
    info.os = osDescription(osText);
    try {
        const Device device = co_await m_api->registerDevice(info);
        if (!self || m_disposed)
            co_return;
        m_deviceId = device.id;
    } catch (const std::exception& e) {
        if (!self || m_disposed)
            co_return;
        if (!revokedBy(e))
            logLine(lcSessions(), QString::fromUtf8("ثبت دستگاه نشد: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<bool> SessionReporter::startPlaySession(QString gameId, std::optional<int> pingBefore)
{
    QPointer<SessionReporter> self(this);
    // Only a revocation returns false; a disposed reporter or an ordinary failure answers true, so
    // the tunnel stays up.
    if (m_disposed)
        co_return true;
    try {
        const PlaySession session = co_await m_api->startPlaySession(gameId, m_deviceId, pingBefore);
        if (!self || m_disposed)
            co_return true;
        m_playSessionId = session.id;
        // Stopping first restarts the interval, so the first beat comes a full period after this
        // start even if an earlier session's timer was running.
        m_heartbeat.stop();
        m_heartbeat.start();
        co_return true;
    } catch (const std::exception& e) {
        if (!self || m_disposed)
            co_return true;
        if (revokedBy(e))
            co_return false;
        logLine(lcSessions(), QString::fromUtf8("شروع نشست ثبت نشد: ") + QString::fromUtf8(e.what()));
        co_return true;
    }
}

QCoro::Task<> SessionReporter::beat()
{
    QPointer<SessionReporter> self(this);
    if (!m_playSessionId || m_disposed)
        co_return;
    // Copied so that, after the await, the code can tell whether a different session replaced this
    // one.
    const QString id = *m_playSessionId;
    try {
        co_await m_api->heartbeat(id);
    } catch (const ApiError& e) {
        if (!self || m_disposed)
            co_return;
        if (revokedBy(e))
            co_return;
        // The session is forgotten only if it is still the one that got not_found; one started
        // meanwhile keeps its heartbeat.
        if (e.code == QStringLiteral("not_found") && m_playSessionId == id) {
            m_heartbeat.stop();
            m_playSessionId.reset();
        }
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        logLine(lcSessions(), QString::fromUtf8("ضربان نشست نرفت: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> SessionReporter::endPlaySession(std::optional<int> pingAfter)
{
    QPointer<SessionReporter> self(this);
    // State is cleared before the await, so a beat or a second end arriving meanwhile sees no
    // session.
    m_heartbeat.stop();
    const std::optional<QString> id = m_playSessionId;
    m_playSessionId.reset();
    // With no session, or once disposed, nothing is sent to the backend.
    if (!id || m_disposed)
        co_return;
    try {
        co_await m_api->endPlaySession(*id, pingAfter);
    } catch (const std::exception& e) {
        if (!self || m_disposed)
            co_return;
        if (!revokedBy(e))
            logLine(lcSessions(), QString::fromUtf8("پایان نشست ثبت نشد: ") + QString::fromUtf8(e.what()));
    }
}

void SessionReporter::dispose()
{
    // A second call returns at once.
    if (m_disposed)
        return;
    m_disposed = true;
    m_heartbeat.stop();
    m_playSessionId.reset();
    if (m_api)
        m_api->close();
}

}
