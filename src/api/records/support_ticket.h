#pragma once
#include "api/ordered_json.h"
#include "api/records/message_sender.h"
#include "api/records/ticket_status.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmora {

// One support conversation as the list and the thread show it.
struct SupportTicket
{
    QString id;
    QString subject;
    TicketStatus status = TicketStatus::waiting;
    QDateTime createdAt;
    QDateTime lastMessageAt;
    MessageSender lastSender = MessageSender::user;
    QString preview;
    int messageCount = 0;
    bool hasUnreadForUser = false;
    std::optional<QString> userId;
    std::optional<QString> userPhone;
    std::optional<QDateTime> userReadAt;
    std::optional<QDateTime> adminReadAt;

    static SupportTicket fromJson(const QJsonObject& json);
    OrderedJson toJson() const;

    bool operator==(const SupportTicket&) const = default;
};

// "admin" is support; every other text is the user.
MessageSender messageSenderFromText(const QString& text);

}
