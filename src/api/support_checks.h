#pragma once
#include "api/records/new_ticket.h"

#include <QMap>
#include <QString>
#include <optional>

// Checks run before a support call; an empty result means the input may be sent.
namespace velmora {

// Field name → message, for "subject" and "body".
QMap<QString, QString> validateNewTicket(const NewTicket& ticket);
// "body" → message.
QMap<QString, QString> validateBody(const QString& body);
// The content type an image file is sent with, by its name's ending.
QString imageContentType(const QString& fileName);
// The message refusing an image, or none.
std::optional<QString> validateImage(qint64 sizeBytes, const QString& contentType);

inline constexpr qint64 kMaxImageBytes = 2 * 1024 * 1024;

}
