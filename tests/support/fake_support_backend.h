#pragma once
// A support backend in memory for the support screens' models: conversations to list and
// open, scripted failures, a long poll that holds for a while and then answers what the
// test queued, and a record of every call.
#include "api/api_error.h"
#include "ui/support/support_sources.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <chrono>
#include <optional>

namespace velmora::test {

SupportTicket supportTicket(const QString& id, TicketStatus status = TicketStatus::waiting,
                            const QDateTime& lastMessageAt = QDateTime::currentDateTimeUtc());
SupportMessage supportMessage(const QString& id, MessageSender sender, const QString& body,
                              const QDateTime& createdAt = QDateTime::currentDateTimeUtc());
TicketThread ticketThread(const QString& id, TicketStatus status = TicketStatus::waiting, int messages = 1,
                          const QString& version = QStringLiteral("v1"));

class FakeSupportBackend
{
public:
    struct Upload
    {
        QString ticketId;
        QByteArray bytes;
        QString contentType;
    };

    FakeSupportBackend();

    // Fast periods for tests; the real ones are the defaults of SupportSources.
    SupportSources sources();

    QList<SupportTicket> tickets;
    QMap<QString, TicketThread> threads;
    std::optional<ApiError> listFailure;
    std::optional<ApiError> openFailure;
    std::optional<ApiError> sendFailure; // create, post and upload
    std::optional<QString> logTail;

    // The long poll: each call holds this long, then fails, answers the queued thread once
    // or answers none.
    std::chrono::milliseconds pollHold{40};
    bool pollFails = false;
    std::optional<TicketThread> queuedPollAnswer;

    int listCalls = 0;
    int pollCalls = 0;
    int pollsInFlight = 0;
    int mostPollsInFlight = 0;
    QList<qint64> pollStartsMs;
    QList<NewTicket> created;
    QList<QPair<QString, QString>> posted;
    QList<Upload> uploads;

private:
    QElapsedTimer m_clock;
};

}
