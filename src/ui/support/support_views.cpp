/*
 * Turns ticket and message records into QVariantMaps for QML, with the keys listed in the header.
 * statusChip serves both ticketRow and the panel's open conversation.
 */
#include "ui/support/support_views.h"

#include "api/media_url.h"
#include "ui/support/support_texts.h"
#include "ui/support/support_time_text.h"

namespace velmora::support_views {

QVariantMap statusChip(TicketStatus status)
{
    // waiting breaks out to the shared return below, which also covers any value not listed.
    switch (status) {
    case TicketStatus::answered:
        return {{QStringLiteral("text"), SupportTexts::statusAnswered()}, {QStringLiteral("tone"), QStringLiteral("accent")}};
    case TicketStatus::closed:
        return {{QStringLiteral("text"), SupportTexts::statusClosed()}, {QStringLiteral("tone"), QStringLiteral("muted")}};
    case TicketStatus::waiting:
        break;
    }
    return {{QStringLiteral("text"), SupportTexts::statusWaiting()}, {QStringLiteral("tone"), QStringLiteral("warning")}};
}

bool isSeen(const SupportMessage& message, const SupportTicket& ticket)
{
    // A ticket support never read gives false; equal timestamps count as seen.
    return ticket.adminReadAt && *ticket.adminReadAt >= message.createdAt;
}

QVariantMap ticketRow(const SupportTicket& ticket, const QDateTime& now)
{
    // The time is measured against the caller's now, so rows built in one pass agree.
    return {{QStringLiteral("id"), ticket.id},
            {QStringLiteral("subject"), ticket.subject},
            {QStringLiteral("time"), relativeTimeText(ticket.lastMessageAt, now)},
            {QStringLiteral("preview"), ticket.preview},
            {QStringLiteral("unread"), ticket.hasUnreadForUser},
            {QStringLiteral("status"), statusChip(ticket.status)}};
}

QVariantList messageRows(const TicketThread& thread, const QString& baseUrl)
{
    QVariantList rows;
    for (const SupportMessage& message : thread.messages) {
        // Only the user's own messages are mine; every other sender counts as support.
        const bool mine = message.sender == MessageSender::user;
        QString author;
        // The user's own messages keep an empty author.
        if (!mine)
            author = message.authorName && !message.authorName->isEmpty() ? *message.authorName
                                                                           : SupportTexts::supportAuthor();
        // A message without media gets an empty imageUrl; support messages are never marked seen.
        rows.append(QVariantMap{{QStringLiteral("id"), message.id},
                                {QStringLiteral("mine"), mine},
                                {QStringLiteral("body"), message.body},
                                {QStringLiteral("imageUrl"), mediaUrl(message, baseUrl).value_or(QString())},
                                {QStringLiteral("time"), messageTimeText(message.createdAt)},
                                {QStringLiteral("author"), author},
                                {QStringLiteral("seen"), mine && isSeen(message, thread.ticket)}});
    }
    return rows;
}

}
