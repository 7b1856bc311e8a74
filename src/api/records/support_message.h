#pragma once
#include "api/ordered_json.h"
#include "api/records/message_sender.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace velmora {

// One message of a support conversation.
struct SupportMessage
{
    QString id;
    MessageSender sender = MessageSender::user;
    QString body; // may be empty for an image
    QDateTime createdAt;
    std::optional<QString> authorName;
    std::optional<QString> attachmentPath;  // under the backend's /media/
    std::optional<QString> attachmentToken; // access token for that image

    static SupportMessage fromJson(const QJsonObject& json);
    OrderedJson toJson() const;

    bool operator==(const SupportMessage&) const = default;
};

}
