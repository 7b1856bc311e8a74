/*
 * Keeps support conversations in memory by ticket id, renders them as JSON and runs the long poll
 * that answers clients when a conversation changes. Each change the user can see (a user or admin
 * message, a status change, support reading) goes through changed(), which raises the ticket's
 * version and completes the replies parked in m_waiters with the fresh thread. waitForChange
 * answers at once when the client's version is stale, otherwise parks a reply there. The user's
 * own read mark, set by readByUser, never calls changed(). The automatic support side runs on
 * single-shot timers scheduled by create and addUserMessage, which look the ticket up again by id
 * when they fire.
 */
#include "support_desk.h"

#include "api_response.h"

#include <QJsonArray>
#include <QTimer>
#include <algorithm>

namespace velmora::devserver {

namespace {
// A missing time becomes JSON null rather than an absent key, so the field is always present in
// the output.
QJsonValue optionalDate(const std::optional<QDateTime>& time)
{
    return time ? QJsonValue(isoText(*time)) : QJsonValue(QJsonValue::Null);
}

// An empty string is written as null, so an empty value and an unset one look the same to the
// client.
QJsonValue optionalText(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// Only admin messages count. With no userReadAt any admin message is unread; otherwise only one
// strictly newer than userReadAt is, so a message stamped exactly at userReadAt counts as read.
bool hasUnreadForUser(const SupportTicket& ticket)
{
    for (const SupportMessage& message : ticket.messages)
        if (message.sender == QLatin1String("admin") && (!ticket.userReadAt || message.createdAt > *ticket.userReadAt))
            return true;
    return false;
}

QString preview(const SupportMessage& message)
{
    // A message whose text is blank but which carries an attachment previews as a fixed
    // placeholder; a blank message without one previews as an empty string.
    if (message.body.trimmed().isEmpty() && !message.attachmentPath.isEmpty())
        return QStringLiteral("[تصویر]");
    const QString flat = message.body.simplified();
    // simplified() folds newlines and runs of spaces into single spaces first; a 100-character
    // result becomes its first 80 characters plus the ellipsis, 81 in all.
    return flat.size() > 80 ? flat.left(80) + QStringLiteral("…") : flat;
}
}

SupportDesk::SupportDesk(Clock clock, const AccountStore& accounts, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_accounts(accounts)
{
}

void SupportDesk::loadSeed(const SeedReader& seed)
{
    const SeedReader support = seed.child(QStringLiteral("support"));
    // Seconds may be fractional: 1.5 gives 1500 ms. The product is truncated by int(), and 0, the
    // default, turns that step off.
    m_autoReply.readAfterMs = int(support.numberOr(QStringLiteral("readAfterSeconds"), 0) * 1000);
    m_autoReply.answerAfterMs = int(support.numberOr(QStringLiteral("answerAfterSeconds"), 0) * 1000);
    m_autoReply.author = support.textOr(QStringLiteral("author"), QStringLiteral("پشتیبانی"));
    m_autoReply.body = support.textOr(QStringLiteral("answer"), {});
    // Without answer text there is nothing to send, so the automatic answer is turned off even
    // when a delay was given; the automatic read mark stays.
    if (m_autoReply.body.isEmpty())
        m_autoReply.answerAfterMs = 0;

    for (const SeedReader& account : seed.objects(QStringLiteral("accounts"))) {
        const Account* owner = m_accounts.byPhone(account.text(QStringLiteral("phone")));
        for (const SeedReader& entry : account.objects(QStringLiteral("tickets"))) {
            SupportTicket ticket;
            // Seeded and created tickets share one counter, so after two seeded tickets the first
            // created one is t-3.
            ticket.id = QStringLiteral("t-%1").arg(m_nextTicket++);
            ticket.accountId = owner->id;
            ticket.subject = entry.text(QStringLiteral("subject"));
            ticket.status = entry.textOr(QStringLiteral("status"), QStringLiteral("waiting"));
            if (!QStringList{QStringLiteral("waiting"), QStringLiteral("answered"), QStringLiteral("closed")}.contains(ticket.status))
                entry.fail(QStringLiteral("status"), QStringLiteral("must be waiting, answered or closed"));
            ticket.createdAt = entry.daysAgo(QStringLiteral("daysAgo"), 1);
            for (const SeedReader& message : entry.objects(QStringLiteral("messages"))) {
                const QString sender = message.textOr(QStringLiteral("sender"), QStringLiteral("user"));
                // Each message's time is an offset in minutes from the ticket's creation, but
                // messages are appended in seed order, so the list follows the seed even when the
                // offsets do not increase.
                const QDateTime at = ticket.createdAt.addSecs(qint64(message.numberOr(QStringLiteral("minutesAfter"), 0) * 60));
                SupportMessage& added = append(ticket, sender, message.text(QStringLiteral("body")), at);
                added.authorName = message.textOr(QStringLiteral("authorName"), {});
            }
            if (ticket.messages.isEmpty())
                entry.fail(QStringLiteral("messages"), QStringLiteral("a conversation needs at least one message"));
            // Setting userReadAt to the last message's time makes every admin message read,
            // because the unread check is strictly newer-than.
            if (entry.flagOr(QStringLiteral("readByUser"), false))
                ticket.userReadAt = ticket.messages.last().createdAt;
            ticket.adminReadAt = ticket.messages.last().createdAt;
            // The ticket is copied in with version 1; nothing can be waiting on it yet.
            m_tickets[ticket.id] = ticket;
        }
    }
}

// Message ids come from one counter across all tickets (m-1, m-2, ...). The returned reference
// points into ticket.messages and is meant for immediate use, before anything else is appended to
// that list.
SupportMessage& SupportDesk::append(SupportTicket& ticket, const QString& sender, const QString& body, const QDateTime& at)
{
    SupportMessage message;
    message.id = QStringLiteral("m-%1").arg(m_nextMessage++);
    message.sender = sender;
    message.body = body;
    message.createdAt = at;
    ticket.messages.append(message);
    return ticket.messages.last();
}

SupportTicket* SupportDesk::find(const QString& accountId, const QString& ticketId)
{
    // A ticket of another account yields null exactly like an unknown id, so callers cannot tell
    // the two apart.
    SupportTicket* ticket = findAny(ticketId);
    return ticket && ticket->accountId == accountId ? ticket : nullptr;
}

SupportTicket* SupportDesk::findAny(const QString& ticketId)
{
    const auto it = m_tickets.find(ticketId);
    return it == m_tickets.end() ? nullptr : &it->second;
}

QString SupportDesk::versionText(const SupportTicket& ticket)
{
    // Version 3 reads "v3"; waitForChange compares clients' `since` with this text as a plain
    // string.
    return QStringLiteral("v%1").arg(ticket.version);
}

QJsonObject SupportDesk::ticketJson(const SupportTicket& ticket) const
{
    // Needs at least one message: loadSeed rejects empty conversations and create always appends
    // the first one.
    const SupportMessage& last = ticket.messages.last();
    const Account* owner = m_accounts.byId(ticket.accountId);
    QJsonObject out;
    out.insert(QStringLiteral("id"), ticket.id);
    out.insert(QStringLiteral("subject"), ticket.subject);
    out.insert(QStringLiteral("status"), ticket.status);
    out.insert(QStringLiteral("createdAt"), isoText(ticket.createdAt));
    out.insert(QStringLiteral("lastMessageAt"), isoText(last.createdAt));
    out.insert(QStringLiteral("lastSender"), last.sender);
    out.insert(QStringLiteral("preview"), preview(last));
    out.insert(QStringLiteral("messageCount"), ticket.messages.size());
    out.insert(QStringLiteral("hasUnreadForUser"), hasUnreadForUser(ticket));
    out.insert(QStringLiteral("userId"), ticket.accountId);
    out.insert(QStringLiteral("userPhone"), owner ? QJsonValue(owner->phone) : QJsonValue::Null);
    out.insert(QStringLiteral("userReadAt"), optionalDate(ticket.userReadAt));
    out.insert(QStringLiteral("adminReadAt"), optionalDate(ticket.adminReadAt));
    return out;
}

QJsonObject SupportDesk::threadJson(const SupportTicket& ticket) const
{
    QJsonArray messages;
    for (const SupportMessage& message : ticket.messages) {
        QJsonObject item;
        item.insert(QStringLiteral("id"), message.id);
        item.insert(QStringLiteral("sender"), message.sender);
        item.insert(QStringLiteral("body"), message.body);
        item.insert(QStringLiteral("createdAt"), isoText(message.createdAt));
        item.insert(QStringLiteral("authorName"), optionalText(message.authorName));
        item.insert(QStringLiteral("attachmentPath"), optionalText(message.attachmentPath));
        item.insert(QStringLiteral("attachmentToken"), optionalText(message.attachmentToken));
        messages.append(item);
    }
    QJsonObject out;
    out.insert(QStringLiteral("ticket"), ticketJson(ticket));
    out.insert(QStringLiteral("messages"), messages);
    out.insert(QStringLiteral("version"), versionText(ticket));
    return out;
}

QJsonObject SupportDesk::listJson(const QString& accountId) const
{
    std::vector<const SupportTicket*> own;
    for (const auto& [id, ticket] : m_tickets)
        if (ticket.accountId == accountId)
            own.push_back(&ticket);
    // Newest last message first. The stable sort keeps map order, which is string order of the ids
    // ("t-10" before "t-2"), among tickets whose last messages share a time.
    std::stable_sort(own.begin(), own.end(), [](const SupportTicket* a, const SupportTicket* b) {
        return a->messages.last().createdAt > b->messages.last().createdAt;
    });
    QJsonArray items;
    int unread = 0;
    for (const SupportTicket* ticket : own) {
        items.append(ticketJson(*ticket));
        // `unread` counts conversations, not messages.
        if (hasUnreadForUser(*ticket))
            ++unread;
    }
    QJsonObject out;
    out.insert(QStringLiteral("items"), items);
    out.insert(QStringLiteral("unread"), unread);
    return out;
}

// The condition keeps userReadAt from moving when the user reopens a thread with nothing new.
void SupportDesk::readByUser(SupportTicket& ticket)
{
    // What the user has read is support's business, not the user's view: no new version.
    if (hasUnreadForUser(ticket))
        ticket.userReadAt = m_clock();
}

SupportTicket& SupportDesk::create(const QString& accountId, const QString& subject, const QString& body)
{
    SupportTicket ticket;
    ticket.id = QStringLiteral("t-%1").arg(m_nextTicket++);
    ticket.accountId = accountId;
    ticket.subject = subject;
    ticket.createdAt = m_clock();
    // The first message gets exactly the ticket's creation time.
    append(ticket, QStringLiteral("user"), body, ticket.createdAt);
    // References into a std::map stay valid across later insertions, so the returned ticket can be
    // kept while others are created.
    SupportTicket& stored = m_tickets[ticket.id] = ticket;
    // Only a new conversation gets the automatic answer; later user messages get just the
    // automatic read mark.
    scheduleSupport(stored.id, true);
    return stored;
}

void SupportDesk::addUserMessage(SupportTicket& ticket, const QString& body, const QString& attachmentPath,
                                 const QString& attachmentToken)
{
    SupportMessage& message = append(ticket, QStringLiteral("user"), body, m_clock());
    message.attachmentPath = attachmentPath;
    message.attachmentToken = attachmentToken;
    // Any new user message sets status back to waiting, including on an answered ticket.
    ticket.status = QStringLiteral("waiting");
    changed(ticket);
    scheduleSupport(ticket.id, false);
}

void SupportDesk::addAdminMessage(SupportTicket& ticket, const QString& body, const QString& author)
{
    SupportMessage& message = append(ticket, QStringLiteral("admin"), body, m_clock());
    message.authorName = author;
    // Support has necessarily read its own message, so adminReadAt moves with it.
    ticket.adminReadAt = message.createdAt;
    if (ticket.status != QLatin1String("closed"))
        ticket.status = QStringLiteral("answered");
    changed(ticket);
}

void SupportDesk::setStatus(SupportTicket& ticket, const QString& status)
{
    // Setting the same status again neither raises the version nor wakes the long polls.
    if (ticket.status == status)
        return;
    ticket.status = status;
    changed(ticket);
}

void SupportDesk::readByAdmin(SupportTicket& ticket)
{
    ticket.adminReadAt = m_clock();
    // Always a change, even with nothing new to read, because the read time is part of what the
    // user sees.
    changed(ticket);
}

void SupportDesk::scheduleSupport(const QString& ticketId, bool answer)
{
    // Both timers use this object as context, so they are dropped with the desk, and they find the
    // ticket by id at firing time rather than holding a pointer.
    if (m_autoReply.readAfterMs > 0) {
        QTimer::singleShot(m_autoReply.readAfterMs, this, [this, ticketId] {
            if (SupportTicket* ticket = findAny(ticketId))
                readByAdmin(*ticket);
        });
    }
    if (answer && m_autoReply.answerAfterMs > 0) {
        QTimer::singleShot(m_autoReply.answerAfterMs, this, [this, ticketId] {
            // The answer is skipped when the ticket is no longer waiting, e.g. support already
            // answered it or it was closed.
            if (SupportTicket* ticket = findAny(ticketId); ticket && ticket->status == QLatin1String("waiting"))
                addAdminMessage(*ticket, m_autoReply.body, m_autoReply.author);
        });
    }
}

void SupportDesk::changed(SupportTicket& ticket)
{
    ++ticket.version;
    auto waiting = m_waiters.find(ticket.id);
    if (waiting == m_waiters.end())
        return;
    // The list is taken out of the map before any reply completes, so a poll registered while
    // these complete lands in a fresh list instead of the one being walked.
    std::vector<std::weak_ptr<PendingReply>> waiters = std::move(waiting->second);
    m_waiters.erase(waiting);
    // The waiting clients are showing this thread, so support's messages count as read before the
    // thread is built once for all of them.
    readByUser(ticket);
    const QJsonObject thread = threadJson(ticket);
    for (const auto& weak : waiters)
        if (const auto waiter = weak.lock())
            waiter->complete(ApiResponse::json(thread));
}

std::shared_ptr<PendingReply> SupportDesk::waitForChange(SupportTicket& ticket, const QString& since, int holdMs)
{
    auto reply = std::make_shared<PendingReply>();
    // Any mismatch answers at once, including an older or malformed `since`: with the ticket at
    // v4, "v3" returns the thread now, while "v4" is held.
    if (since != versionText(ticket)) {
        readByUser(ticket);
        reply->complete(ApiResponse::json(threadJson(ticket)));
        return reply;
    }
    // operator[] creates the ticket's list on first use.
    auto& waiters = m_waiters[ticket.id];
    // Answers already given (their clients left or were answered) are dropped as new ones come.
    waiters.erase(std::remove_if(waiters.begin(), waiters.end(),
                                 [](const std::weak_ptr<PendingReply>& w) {
                                     const auto p = w.lock();
                                     return !p || p->isCompleted();
                                 }),
                  waiters.end());
    waiters.push_back(reply);
    // The timer holds the answer alive for the whole wait.
    QTimer::singleShot(holdMs, this, [reply] { reply->complete(ApiResponse::noContent()); });
    // The held reply stays in m_waiters only as a weak pointer; the timer's copy is what keeps it
    // alive until it completes.
    return reply;
}

}
