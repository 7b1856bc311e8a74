/*
 * Finds out once whether the engine library offers the probe export, and runs probes through it.
 * isAvailable caches the answer and lets concurrent callers share one pending future. findOut
 * checks that the file exists, verifies the engine files, then loads the library on a probe
 * worker. measure requires availability, clamps the limit, calls the export on the dedicated pool,
 * and maps a negative result to no value.
 */
#include "tunnel/engine_probe.h"

#include "app/log_line.h"
#include "app/task_group.h"
#include "platform/engine_library.h"
#include "tunnel/engine_files.h"
#include "tunnel/tunnel_logging.h"
#include "tunnel/tunnel_setup_error.h"

#include <QCoroFuture>
#include <QFileInfo>
#include <QLibrary>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent>
#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace velmora {

namespace {

using ProbeEntry = int32_t (*)(const char16_t* config, const char16_t* target, uint32_t timeLimitMs, uint32_t attempts);

// A probe holds its worker for up to its whole limit; route trials run several at once, so
// they get their own pool rather than starving the shared one.
QThreadPool& probeWorkers()
{
    // Created once and never deleted. At most 8 probes run at once; further ones wait in its
    // queue.
    static QThreadPool* pool = [] {
        auto* workers = new QThreadPool;
        workers->setMaxThreadCount(8);
        return workers;
    }();
    return *pool;
}

bool exportsProbe(const QString& path)
{
    QLibrary library(path);
    return library.load() && library.resolve(EngineProbe::kExport) != nullptr;
}

// Loads the library again on the worker thread and resolves the export itself. A missing export
// returns -1, which measure reads as a failed probe.
int32_t callProbe(const QString& path, const QString& config, const QString& target, uint32_t limitMs)
{
    QLibrary library(path);
    const auto entry = library.load() ? reinterpret_cast<ProbeEntry>(library.resolve(EngineProbe::kExport)) : nullptr;
    if (!entry)
        return -1;
    // NUL-terminated copies that live exactly as long as the call.
    const std::u16string configText(reinterpret_cast<const char16_t*>(config.utf16()), size_t(config.size()));
    const std::u16string targetText(reinterpret_cast<const char16_t*>(target.utf16()), size_t(target.size()));
    return entry(configText.c_str(), targetText.c_str(), limitMs, EngineProbe::kAttempts);
}

}

EngineProbe::EngineProbe(QString libraryPath, FileCheck fileCheck, QObject* parent)
    : QObject(parent)
    , m_libraryPath(libraryPath.isEmpty() ? engineDirectory() + QLatin1Char('/') + platform::engineLibraryFileName() : libraryPath)
    , m_fileCheck(fileCheck ? std::move(fileCheck) : FileCheck([]() { return verifyEngineFiles(); }))
{
}

QCoro::Task<bool> EngineProbe::isAvailable()
{
    if (m_available)
        co_return *m_available;
    // Callers that come while it is being found out share the answer.
    if (m_pending) {
        // A copy of the future is awaited because m_pending is reset when the first caller
        // finishes.
        const QFuture<bool> pending = *m_pending;
        co_return co_await pending;
    }
    QPointer self(this);
    QPromise<bool> promise;
    promise.start();
    // The future is published before the first await, so every caller arriving during findOut
    // waits on it.
    m_pending = promise.future();
    QCoro::Task<bool> finding = findOut();
    const bool available = co_await std::move(finding);
    promise.addResult(available);
    promise.finish();
    // The promise is finished even if this object was destroyed, so waiting callers still get the
    // answer. The answer, false included, is then cached for the object's life.
    if (self) {
        m_available = available;
        m_pending.reset();
    }
    co_return available;
}

QCoro::Task<bool> EngineProbe::findOut()
{
    // Copies are taken before the first await, so the check reads no members after the object
    // might be gone.
    const QString path = m_libraryPath;
    const FileCheck fileCheck = m_fileCheck;
    if (!QFileInfo::exists(path))
        co_return false;
    try {
        co_await fileCheck();
    } catch (const TunnelSetupError&) {
        co_return false;
    } catch (...) {
        logLine(lcTunnel(), QStringLiteral("بررسی فایلهای موتور نشد: ") + currentExceptionText());
        co_return false;
    }
    try {
        QFuture<bool> loading = QtConcurrent::run(&probeWorkers(), exportsProbe, path);
        co_return co_await loading;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<std::optional<int>> EngineProbe::measure(QString configText, QString target, std::chrono::milliseconds limit)
{
    const QString path = m_libraryPath;
    QCoro::Task<bool> availability = isAvailable();
    if (!co_await std::move(availability))
        throw std::logic_error(QStringLiteral("موتورِ نصبشده امتحانِ بیرابط را ندارد.").toStdString());
    // A negative limit becomes 0 ms; one above the uint32_t maximum is held at that maximum.
    const uint32_t limitMs = uint32_t(std::clamp<qint64>(limit.count(), 0, qint64(std::numeric_limits<uint32_t>::max())));
    QFuture<int32_t> probing = QtConcurrent::run(&probeWorkers(), callProbe, path, configText, target, limitMs);
    const int32_t result = co_await probing;
    if (result < 0)
        co_return std::nullopt;
    co_return int(result);
}

}
