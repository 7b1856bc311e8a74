/*
 * Runs the reply box of the open conversation. Text replies and images both go through deliver,
 * which sets the sending state, awaits the backend, emits answered on success and shows an error
 * on failure. Images are read on a worker thread and checked by size and type first. m_generation
 * counts resets, and each await compares it afterwards so results from an earlier conversation
 * leave the new box alone. m_sources is a reference into the owning panel's sources.
 */
#include "ui/support/thread_composer.h"

#include "api/support_checks.h"
#include "app/log_line.h"
#include "ui/support/support_failure.h"
#include "ui/support/support_texts.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoroFuture>

Q_DECLARE_LOGGING_CATEGORY(lcSupport)

namespace velmora {

namespace {
// error is set only when opening or reading fails; an oversized file leaves both error and bytes
// empty.
struct PickedFile
{
    qint64 size = 0;
    QByteArray bytes; // left empty when the size alone refuses the file
    std::optional<QString> error;
};

// Runs on a worker: a file above the limit is refused by its size without being read.
PickedFile readPickedFile(const QString& path)
{
    PickedFile picked;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        picked.error = file.errorString();
        return picked;
    }
    picked.size = file.size();
    // Example: a file larger than kMaxImageBytes returns with only its size, and validateImage
    // refuses it later.
    if (picked.size > kMaxImageBytes)
        return picked;
    picked.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        picked.error = file.errorString();
        return picked;
    }
    // The size of the bytes actually read replaces the size the file reported.
    picked.size = picked.bytes.size();
    return picked;
}
}

ThreadComposer::ThreadComposer(const SupportSources& sources, QObject* parent)
    : QObject(parent)
    , m_sources(sources)
{
}

QStringList ThreadComposer::imageFilters()
{
    return {SupportTexts::image() + QStringLiteral(" (*.png *.jpg *.jpeg *.webp)")};
}

void ThreadComposer::setText(const QString& text)
{
    // Example: typing a 4001st character cuts back to the stored text, so no change is stored, but
    // textChanged still fires so the field drops the extra character.
    const QString cut = text.left(kTextLimit);
    if (cut == m_text) {
        if (cut != text)
            Q_EMIT textChanged(); // the field shows the cut text again
        return;
    }
    m_text = cut;
    Q_EMIT textChanged();
}

void ThreadComposer::setError(std::optional<QString> error)
{
    m_error = std::move(error);
    Q_EMIT stateChanged();
}

void ThreadComposer::reset(const QString& ticketId)
{
    // Pending sends and image reads compare against this counter and drop their results.
    ++m_generation;
    m_ticketId = ticketId;
    m_text.clear();
    m_error.reset();
    // The new box can send at once, even while a request from the old box is still pending.
    m_sending = false;
    Q_EMIT textChanged();
    Q_EMIT stateChanged();
}

void ThreadComposer::send()
{
    sendNow(); // not awaited; catches its own failures
}

void ThreadComposer::sendImage(const QUrl& file)
{
    sendImageNow(file.isLocalFile() ? file.toLocalFile() : file.toString()); // not awaited
}

QCoro::Task<> ThreadComposer::sendNow()
{
    if (m_sending)
        co_return;
    // Only the "body" entry of the field errors is shown.
    const QMap<QString, QString> errors = validateBody(m_text);
    if (!errors.isEmpty()) {
        setError(errors.value(QStringLiteral("body")));
        co_return;
    }
    // The text sent is m_text as it was when send was called; later typing does not change it.
    co_await deliver(m_sources.postMessage(m_ticketId, m_text), true);
}

QCoro::Task<> ThreadComposer::sendImageNow(QString path)
{
    if (m_sending)
        co_return;
    QPointer self(this);
    // Captured before the worker read, to detect a reset during it.
    const quint64 generation = m_generation;
    const QString type = imageContentType(QFileInfo(path).fileName());
    const PickedFile picked = co_await QtConcurrent::run(readPickedFile, path);
    // The result is dropped if the panel is gone, the conversation changed, or another send began
    // during the read.
    if (!self || generation != m_generation || m_sending)
        co_return;
    if (picked.error) {
        // A read failure is only logged; the box shows no error.
        logLine(lcSupport(), QStringLiteral("خواندن تصویر نشد: ") + *picked.error);
        co_return;
    }
    // The size reaches validateImage even when the read was skipped for being too large.
    if (const std::optional<QString> problem = validateImage(picked.size, type)) {
        setError(*problem);
        co_return;
    }
    co_await deliver(m_sources.uploadImage(m_ticketId, picked.bytes, type), false);
}

QCoro::Task<> ThreadComposer::deliver(QCoro::Task<TicketThread> call, bool clearText)
{
    QPointer self(this);
    const quint64 generation = m_generation;
    // Set before the await, so send, sendImageNow and attachLog refuse while this call is pending.
    m_sending = true;
    m_error.reset();
    Q_EMIT stateChanged();
    std::optional<TicketThread> thread;
    std::optional<SupportFailure> failure;
    try {
        thread = co_await std::move(call);
    } catch (...) {
        failure = SupportFailure::current();
    }
    if (!self)
        co_return;
    // A box that was reset meanwhile belongs to another opening of a conversation.
    const bool sameBox = generation == m_generation;
    if (thread) {
        if (sameBox) {
            if (clearText) {
                m_text.clear();
                Q_EMIT textChanged();
            }
            m_sending = false;
            Q_EMIT stateChanged();
        }
        // Emitted even for a box that was reset; the panel shows it only if that ticket is still
        // open.
        Q_EMIT answered(*thread);
        co_return;
    }
    if (!sameBox)
        co_return;
    m_sending = false;
    // A field error for "body" wins over the general message.
    setError(failure->fields.contains(QStringLiteral("body")) ? failure->fields.value(QStringLiteral("body"))
                                                              : failure->message);
}

void ThreadComposer::attachLog()
{
    if (m_sending)
        return;
    // An empty readLogTail callable counts as no log.
    const std::optional<QString> log = m_sources.readLogTail ? m_sources.readLogTail() : std::nullopt;
    if (!log || log->isEmpty()) {
        setError(SupportTexts::noLogYet());
        return;
    }
    m_text = withLog(m_text, *log);
    m_error.reset();
    Q_EMIT textChanged();
    Q_EMIT stateChanged();
    // Emitted last, after the text is already set.
    Q_EMIT textReplaced();
}

QString ThreadComposer::withLog(const QString& reply, const QString& log)
{
    // Example: with an empty reply the result is the heading, a newline and the log; otherwise a
    // blank line separates the trimmed reply from the heading.
    const QString existing = reply.trimmed();
    QString text = existing.isEmpty() ? QString() : existing + QStringLiteral("\n\n");
    text += SupportTexts::logHeading() + QLatin1Char('\n') + log;
    // Cutting from the right keeps the log's end, so the start of the reply goes first.
    if (text.size() > kTextLimit)
        text = text.right(kTextLimit);
    return text;
}

}
