#pragma once
#include "api/records/support_message.h"
#include "api/records/support_ticket.h"
#include "api/records/ticket_status.h"
#include "api/records/ticket_thread.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>

// What the support screens show of the records, as plain maps for QML.
namespace velmora::support_views {

// { text, tone }: tone is "warning", "accent" or "muted".
QVariantMap statusChip(TicketStatus status);
// A user's message counts as seen once support read the conversation at or after it.
bool isSeen(const SupportMessage& message, const SupportTicket& ticket);
// { id, subject, time, preview, unread, status }
QVariantMap ticketRow(const SupportTicket& ticket, const QDateTime& now);
// One map per message in order: { id, mine, body, imageUrl, time, author, seen }. `author`
// is set for support's messages only.
QVariantList messageRows(const TicketThread& thread, const QString& baseUrl);

}
