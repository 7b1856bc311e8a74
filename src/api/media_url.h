#pragma once
#include "api/records/support_message.h"

#include <QString>
#include <optional>

namespace velmora {

// Where a message's attached image is fetched: base + "/media/" + path, with the access
// token as the "t" query value. None when the message has no attachment.
std::optional<QString> mediaUrl(const SupportMessage& message, const QString& baseUrl);

}
