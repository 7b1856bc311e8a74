#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QString>
#include <chrono>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcApi)

namespace velmora {

// The six profiles of the backend client. They differ in time-out and in how strictly
// odd answers are treated, which reaches the user as different messages.
enum class ApiArea { account, tunnel, support, sessions, games, content };

std::chrono::milliseconds defaultTimeout(ApiArea area);
// The largest answer body the area reads, in bytes: generous for what its endpoints send,
// small enough that a runaway answer cannot take the machine's memory.
qint64 defaultAnswerLimit(ApiArea area);
// An answer cut off at its area's limit: ApiError "internal_error", "پاسخ سرور قابل خواندن
// نبود." with the status, in every area.
[[noreturn]] void raiseAnswerTooLarge(int status, qint64 limit);

// A call that got no answer (time-out, refused, cut): raises what the area raises for it.
[[noreturn]] void raiseFailureBeforeAnswer(ApiArea area, const QString& transportText);

// Turns an answer into the area's result: the object, none (support's 204), or raises
// ApiError / JsonFormatException / ResponseFormatError as the area's rules say.
std::optional<QJsonObject> readAnswer(ApiArea area, int status, const QByteArray& contentType,
                                      const QByteArray& body);

}
