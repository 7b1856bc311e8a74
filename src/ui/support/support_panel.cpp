/*
 * Runs the support chat's three faces, which face() picks from two pieces of shared state: an open
 * conversation shows Thread, otherwise m_composing chooses Form or List. loadList fills the ticket
 * list on start, back and reload and shows its failures, while the timer's refreshList updates it
 * silently and only when the list face is shown. Opening a ticket, creating one with the form or
 * getting a composer reply all go through showThread, which starts one long-poll loop that runs
 * while a conversation stays open. Every coroutine keeps a QPointer to the panel and stops after
 * an await if the panel is gone.
 */
#include "ui/support/support_panel.h"

#include "app/app_root.h"
#include "app/notices.h"
#include "app/window_activity.h"
#include "ui/support/support_failure.h"
#include "ui/support/support_texts.h"
#include "ui/support/support_views.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>

namespace velmora {

// Used by QML: the sources are built from AppRoot::instance().
SupportPanel::SupportPanel(QObject* parent)
    : SupportPanel(SupportSources::fromRoot(AppRoot::instance()), parent)
{
}

// m_form and m_composer are built from m_sources, so m_sources must be declared before them; the
// composer also keeps a reference into it.
SupportPanel::SupportPanel(SupportSources sources, QObject* parent)
    : QObject(parent)
    , m_sources(std::move(sources))
    , m_form(m_sources, this)
    , m_composer(m_sources, this)
{
    m_listTimer.setInterval(m_sources.listPeriod);
    connect(&m_listTimer, &QTimer::timeout, this, [this] { refreshList(); });
    if (m_sources.activity) {
        connect(m_sources.activity, &WindowActivity::changed, this, [this](bool active) {
            // Activity changes before start() are ignored, so the timer never starts on its own
            // before the first load.
            if (!m_listStarted)
                return;
            if (!active) {
                m_listTimer.stop();
                return;
            }
            m_listTimer.start();
            refreshList(); // not awaited; the missed refreshes in one
        });
    }
    // Clearing m_composing matters after back(): face() then falls to List, and refreshList no
    // longer skips.
    connect(&m_form, &NewTicketForm::created, this, [this](const TicketThread& thread) {
        m_composing = false;
        showThread(thread);
    });
    connect(&m_composer, &ThreadComposer::answered, this, [this](const TicketThread& thread) {
        // A send that ends after the user left its conversation changes nothing on screen.
        if (m_openThread && m_openThread->ticket.id == thread.ticket.id)
            showThread(thread);
    });
}

SupportPanel::~SupportPanel() = default;

// An open thread wins over the form: with both m_openThread set and m_composing true, the face is
// Thread.
SupportPanel::Face SupportPanel::face() const
{
    if (m_openThread)
        return Face::Thread;
    return m_composing ? Face::Form : Face::List;
}

// Before the first load and after a load with zero tickets this gives an empty list; listLoaded
// tells the two apart. `now` is read once, so every row's time is measured from the same moment.
QVariantList SupportPanel::ticketRows() const
{
    QVariantList rows;
    if (!m_tickets)
        return rows;
    const QDateTime now = m_sources.now();
    for (const SupportTicket& ticket : *m_tickets)
        rows.append(support_views::ticketRow(ticket, now));
    return rows;
}

// No list yet or an empty list gives messageSupport; one or more tickets give newConversation.
QString SupportPanel::mainButtonText() const
{
    return m_tickets && !m_tickets->isEmpty() ? SupportTexts::newConversation() : SupportTexts::messageSupport();
}

QString SupportPanel::threadSubject() const
{
    return m_openThread ? m_openThread->ticket.subject : QString();
}

QVariantMap SupportPanel::threadStatus() const
{
    return m_openThread ? support_views::statusChip(m_openThread->ticket.status) : QVariantMap();
}

bool SupportPanel::threadClosed() const
{
    return m_openThread && m_openThread->ticket.status == TicketStatus::closed;
}

QVariantList SupportPanel::messageRows() const
{
    return m_openThread ? support_views::messageRows(*m_openThread, m_sources.baseUrl) : QVariantList();
}

void SupportPanel::start()
{
    // Without a support client nothing loads and the timer stays off.
    if (!available())
        return;
    loadList(); // not awaited; catches its own failures
    m_listStarted = true;
    // With an activity source reporting the background, the timer waits for the activity handler
    // to start it.
    if (!m_sources.activity || m_sources.activity->value())
        m_listTimer.start();
}

void SupportPanel::reloadList()
{
    loadList(); // not awaited
}

void SupportPanel::openTicket(const QString& ticketId)
{
    // A failure here appears as a notice, not in listError.
    openTicketNow(ticketId); // not awaited
}

void SupportPanel::openForm()
{
    m_form.reset();
    // An open conversation is not closed here, so face() stays Thread while one is shown.
    m_composing = true;
    Q_EMIT faceChanged();
}

void SupportPanel::closeForm()
{
    m_composing = false;
    Q_EMIT faceChanged();
}

void SupportPanel::back()
{
    // The thread poll loop checks m_openThread after its current request and ends once it is
    // empty.
    m_openThread.reset();
    m_composing = false;
    Q_EMIT threadChanged();
    Q_EMIT faceChanged();
    loadList(); // not awaited
}

QCoro::Task<> SupportPanel::loadList()
{
    if (!m_sources.listTickets)
        co_return;
    // The callable is copied into the coroutine frame, independent of the panel, which may be
    // destroyed while the call is pending; self reports that.
    QPointer self(this);
    const auto listTickets = m_sources.listTickets;
    // The old error is cleared before the request so the view drops it at once, while tickets from
    // an earlier load stay shown.
    m_listError.reset();
    Q_EMIT listChanged();
    std::optional<TicketList> answer;
    std::optional<SupportFailure> failure;
    try {
        answer = co_await listTickets();
    } catch (...) {
        failure = SupportFailure::current();
    }
    if (!self)
        co_return;
    // With no answer the call threw, so failure is set. On failure m_tickets keeps its earlier
    // value.
    if (answer)
        m_tickets = answer->items;
    else
        m_listError = failure->message;
    Q_EMIT listChanged();
}

QCoro::Task<> SupportPanel::refreshList()
{
    // m_listPolling keeps two timed refreshes from overlapping; an open conversation or form skips
    // the refresh entirely.
    if (m_listPolling || m_openThread || m_composing || !m_sources.listTickets)
        co_return;
    QPointer self(this);
    const auto listTickets = m_sources.listTickets;
    m_listPolling = true;
    std::optional<TicketList> answer;
    try {
        answer = co_await listTickets();
    } catch (...) {
        SupportFailure::current(); // a timed refresh stays silent
    }
    if (!self)
        co_return;
    if (answer) {
        m_tickets = answer->items;
        Q_EMIT listChanged();
    }
    m_listPolling = false;
}

// ticketId is taken by value because the caller's reference does not outlive the first suspension.
QCoro::Task<> SupportPanel::openTicketNow(QString ticketId)
{
    if (!m_sources.getThread)
        co_return;
    QPointer self(this);
    const auto getThread = m_sources.getThread;
    std::optional<TicketThread> thread;
    std::optional<SupportFailure> failure;
    try {
        thread = co_await getThread(ticketId);
    } catch (...) {
        failure = SupportFailure::current();
    }
    if (!self)
        co_return;
    if (thread)
        showThread(*thread);
    else
        Notices::instance().show(failure->message);
}

void SupportPanel::showThread(const TicketThread& thread)
{
    // The composer is reset only for a different ticket, so a poll update of the open conversation
    // keeps the draft and the sending state.
    const bool sameTicket = m_openThread && m_openThread->ticket.id == thread.ticket.id;
    m_openThread = thread;
    if (!sameTicket)
        m_composer.reset(thread.ticket.id);
    Q_EMIT threadChanged();
    Q_EMIT faceChanged();
    // If the loop is already running, this call does nothing.
    startThreadPoll();
}

void SupportPanel::startThreadPoll()
{
    if (!m_threadPolling && m_sources.waitThread)
        runThreadPoll(); // not awaited; catches its own failures
}

// One held request at a time for the open conversation: at most one request per 500 ms
// when the server answers at once, one per 3 s while it fails.
QCoro::Task<> SupportPanel::runThreadPoll()
{
    QPointer self(this);
    const SupportSources sources = m_sources; // the panel may be gone when a request ends
    m_threadPolling = true;
    while (m_openThread) {
        // Nobody reads the conversation while the window is in the background.
        while (sources.activity && !sources.activity->value()) {
            // Wakes when activity changes or after 30 seconds, then checks the value again.
            co_await qCoro(sources.activity, &WindowActivity::changed, std::chrono::seconds(30));
            if (!self)
                co_return;
        }
        // back() may have closed the conversation during the pause.
        if (!m_openThread)
            break;
        QElapsedTimer pass;
        pass.start();
        // Id and version are copied before the await, since m_openThread can change meanwhile; the
        // version is sent as the point to wait from.
        const QString ticketId = m_openThread->ticket.id;
        const QString version = m_openThread->version;
        std::optional<TicketThread> answer;
        bool failed = false;
        try {
            answer = co_await sources.waitThread(ticketId, version);
        } catch (...) {
            SupportFailure::current(); // the poll never shows its failures
            failed = true;
        }
        if (!self)
            co_return;
        // An answer for a ticket the user has since left is dropped.
        if (answer && m_openThread && m_openThread->ticket.id == ticketId)
            showThread(*answer);
        if (failed) {
            co_await QCoro::sleepFor(sources.pollRetryWait);
            if (!self)
                co_return;
        }
        // Example: an answer after 120 ms sleeps 380 ms more; after a failure the 3 s wait already
        // exceeds 500 ms, so no extra sleep follows.
        const auto spent = std::chrono::milliseconds(pass.elapsed());
        if (spent < sources.pollMinimumPass) {
            co_await QCoro::sleepFor(sources.pollMinimumPass - spent);
            if (!self)
                co_return;
        }
    }
    m_threadPolling = false;
}

}
