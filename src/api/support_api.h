#pragma once
#include "api/api_client.h"
#include "api/records/new_ticket.h"
#include "api/records/ticket_list.h"
#include "api/records/ticket_thread.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <optional>

namespace velmora {

// The support chat of one login: conversations, the long poll and three ways to add to one.
class SupportApi
{
public:
    SupportApi(QString token, QString baseUrl, std::optional<std::chrono::milliseconds> timeout = std::nullopt,
               std::chrono::milliseconds longPollTimeout = std::chrono::seconds(40));

    QCoro::Task<TicketList> listTickets();
    QCoro::Task<TicketThread> getThread(QString ticketId);
    // Held by the server until the conversation is newer than `since`; none when it
    // answers 204 (nothing newer).
    QCoro::Task<std::optional<TicketThread>> waitThread(QString ticketId, QString since);
    QCoro::Task<TicketThread> createTicket(NewTicket ticket);
    // The text as typed.
    QCoro::Task<TicketThread> postMessage(QString ticketId, QString body);
    QCoro::Task<TicketThread> uploadImage(QString ticketId, QByteArray bytes, QString contentType);

    void close() { m_client.close(); }
    ApiClient& client() { return m_client; }

private:
    ApiClient m_client;
    std::chrono::milliseconds m_longPollTimeout;
};

}
