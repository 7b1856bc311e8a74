#include "platform/control_channel.h"

#include "platform/windows/win32_pipe_exchange.h"

#include <QCoroSignal>
#include <QFutureWatcher>
#include <QPromise>
#include <memory>
#include <stdexcept>
#include <thread>

namespace velmora::platform {

QString controlChannelPath(const QString& tunnelName)
{
    return QStringLiteral("\\\\.\\pipe\\ProtectedPrefix\\Administrators\\AmneziaWG\\") + tunnelName;
}

QCoro::Task<UapiReply> exchangeOnControlChannel(QString path, QByteArray request, std::chrono::milliseconds limit)
{
    // The pipe calls block (a busy pipe is waited for, a silent engine holds the read), so
    // they run in a thread of their own that may outlive this wait; not in the shared pool,
    // where a pipe that never answers would hold a worker the rest of the program needs.
    auto promise = std::make_shared<QPromise<win32::PipeExchange>>();
    QFuture<win32::PipeExchange> future = promise->future();
    promise->start();
    std::thread([promise, wide = path.toStdWString(), bytes = request.toStdString()] {
        try {
            promise->addResult(win32::exchangeOverPipe(wide, bytes));
        } catch (...) {
            // Finished without a result: reported by the waiting side.
        }
        promise->finish();
    }).detach();

    QFutureWatcher<win32::PipeExchange> watcher;
    watcher.setFuture(future);
    if (!future.isFinished())
        co_await qCoro(&watcher, &QFutureWatcherBase::finished, limit);
    if (!future.isFinished())
        co_return UapiReply{std::nullopt, UapiStatus::glitch};
    if (future.resultCount() == 0)
        throw std::runtime_error("the control pipe worker ended without an answer");
    const win32::PipeExchange done = future.result();
    switch (done.outcome) {
    case win32::PipeOutcome::ok:
        co_return UapiReply{QString::fromStdString(done.reply), UapiStatus::ok};
    case win32::PipeOutcome::glitch:
        co_return UapiReply{std::nullopt, UapiStatus::glitch};
    case win32::PipeOutcome::dead:
        break;
    }
    co_return UapiReply{std::nullopt, UapiStatus::dead};
}

}
