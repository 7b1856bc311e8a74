/*
 * Builds sample support tickets, messages and threads, and serves a SupportSources whose
 * coroutines read and update FakeSupportBackend's public fields. Each call sleeps briefly so it
 * completes asynchronously. It then throws the scripted ApiError when one is set, and records what
 * it was given. The lambdas capture `this`, so the backend must outlive the sources it hands out.
 */
#include "support/fake_support_backend.h"

#include <QCoroTimer>

namespace velmora::test {

SupportTicket supportTicket(const QString& id, TicketStatus status, const QDateTime& lastMessageAt)
{
    SupportTicket ticket;
    ticket.id = id;
    ticket.subject = QStringLiteral("موضوع ") + id;
    ticket.status = status;
    // The ticket is created 600 s before its last message.
    ticket.createdAt = lastMessageAt.addSecs(-600);
    ticket.lastMessageAt = lastMessageAt;
    ticket.preview = QStringLiteral("آخرین پیام");
    ticket.messageCount = 1;
    return ticket;
}

SupportMessage supportMessage(const QString& id, MessageSender sender, const QString& body, const QDateTime& createdAt)
{
    SupportMessage message;
    message.id = id;
    message.sender = sender;
    message.body = body;
    message.createdAt = createdAt;
    return message;
}

TicketThread ticketThread(const QString& id, TicketStatus status, int messages, const QString& version)
{
    TicketThread thread;
    thread.ticket = supportTicket(id, status);
    // Senders alternate: index 0 is the user and 1 is the admin. Ids run "<id>-m0", "<id>-m1", and
    // so on.
    for (int i = 0; i < messages; ++i)
        thread.messages.append(supportMessage(id + QStringLiteral("-m") + QString::number(i),
                                              i % 2 ? MessageSender::admin : MessageSender::user,
                                              QStringLiteral("پیام ") + QString::number(i)));
    // messageCount is set from the generated list, overriding the 1 from supportTicket.
    thread.ticket.messageCount = int(thread.messages.size());
    thread.version = version;
    return thread;
}

FakeSupportBackend::FakeSupportBackend()
{
    m_clock.start();
}

SupportSources FakeSupportBackend::sources()
{
    SupportSources s;
    s.available = true;
    s.baseUrl = QStringLiteral("http://127.0.0.1:9");
    // These periods are short so that tests finish in milliseconds.
    s.listPeriod = std::chrono::milliseconds(60);
    s.pollRetryWait = std::chrono::milliseconds(150);
    s.pollMinimumPass = std::chrono::milliseconds(80);
    s.listTickets = [this]() -> QCoro::Task<TicketList> {
        // listCalls is counted before the failure check, so failed attempts count too.
        ++listCalls;
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (listFailure)
            throw *listFailure;
        TicketList list;
        list.items = tickets;
        co_return list;
    };
    s.getThread = [this](QString id) -> QCoro::Task<TicketThread> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (openFailure)
            throw *openFailure;
        // An unknown id yields a default-constructed thread rather than an error.
        TicketThread copy = threads.value(id);
        co_return copy;
    };
    s.waitThread = [this](QString, QString) -> QCoro::Task<std::optional<TicketThread>> {
        ++pollCalls;
        pollStartsMs.append(m_clock.elapsed());
        // The peak number of concurrent polls is tracked: two overlapping polls make
        // mostPollsInFlight 2.
        mostPollsInFlight = std::max(mostPollsInFlight, ++pollsInFlight);
        co_await QCoro::sleepFor(pollHold);
        // The counter drops before a possible throw, so a failing poll is not left counted as in
        // flight.
        --pollsInFlight;
        if (pollFails)
            throw ApiError(QStringLiteral("network_unreachable"), QStringLiteral("به سرور وصل نشدیم. اینترنتت را بررسی کن."));
        // A queued answer is delivered to one poll only. Later polls answer none until the test
        // queues another.
        std::optional<TicketThread> answer = queuedPollAnswer;
        queuedPollAnswer.reset();
        co_return answer;
    };
    s.createTicket = [this](NewTicket ticket) -> QCoro::Task<TicketThread> {
        // The input is recorded before the failure check, so failed sends still show up in
        // created, posted and uploads.
        created.append(ticket);
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (sendFailure)
            throw *sendFailure;
        // Every created thread gets id "new", status waiting and one message, with the subject
        // trimmed from the request.
        TicketThread thread = ticketThread(QStringLiteral("new"), TicketStatus::waiting, 1);
        thread.ticket.subject = ticket.subject.trimmed();
        threads.insert(thread.ticket.id, thread);
        co_return thread;
    };
    s.postMessage = [this](QString id, QString body) -> QCoro::Task<TicketThread> {
        posted.append(qMakePair(id, body));
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (sendFailure)
            throw *sendFailure;
        // Posting to an unknown id starts from an empty thread and stores it under that id.
        TicketThread thread = threads.value(id);
        thread.messages.append(supportMessage(QStringLiteral("reply"), MessageSender::user, body));
        threads.insert(id, thread);
        co_return thread;
    };
    s.uploadImage = [this](QString id, QByteArray bytes, QString type) -> QCoro::Task<TicketThread> {
        Upload upload;
        upload.ticketId = id;
        upload.bytes = bytes;
        upload.contentType = type;
        uploads.append(upload);
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        if (sendFailure)
            throw *sendFailure;
        TicketThread thread = threads.value(id);
        SupportMessage image = supportMessage(QStringLiteral("image"), MessageSender::user, QString());
        image.attachmentPath = QStringLiteral("support/image.png");
        thread.messages.append(image);
        threads.insert(id, thread);
        co_return thread;
    };
    // The current logTail is returned at each call, so a test can change it between reads.
    s.readLogTail = [this] { return logTail; };
    return s;
}

}
