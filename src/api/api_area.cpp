/*
 * Turns raw HTTP answers into JSON objects or typed errors according to the API area, and gives
 * each area its default timeout and answer size limit. readAnswer picks one of three readers.
 * Games and content are lenient and never read error bodies; sessions reads error bodies but lets
 * parse failures through; the other areas are strict and map unreadable text to an internal_error
 * ApiError. Every reader first decodes the body by its charset and parses it as any JSON value. A
 * failure before any answer arrives becomes a TransportError for lenient areas and a
 * network_unreachable ApiError otherwise.
 */
#include "api/api_area.h"

#include "api/api_error.h"
#include "api/json_format_exception.h"
#include "api/json_readers.h"
#include "api/response_format_error.h"
#include "api/transport_error.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

// Category for warnings from this file, such as oversized answers.
Q_LOGGING_CATEGORY(lcApi, "velmora.api")

namespace velmora {

using namespace std::chrono_literals;

namespace {
// The code used when the server's own error cannot be used; the two texts that follow are the
// user-facing messages for unreadable and wrongly shaped answers.
const QString kInternal = QStringLiteral("internal_error");
const QString kUnreadable = QStringLiteral("پاسخ سرور قابل خواندن نبود.");
const QString kUnexpectedShape = QStringLiteral("پاسخ سرور شکل مورد انتظار را نداشت.");

QString serverErrorText(int status)
{
    return QStringLiteral("خطای سرور (") + QString::number(status) + QStringLiteral(").");
}

// Games and content are the lenient areas.
bool isLenient(ApiArea area)
{
    return area == ApiArea::games || area == ApiArea::content;
}

// The body as text in the charset the content type names; UTF-8 when it names none
// or one we do not know.
QString decodeBody(const QByteArray& contentType, const QByteArray& body)
{
    QByteArray charset;
    // Each parameter is trimmed and matched case-insensitively, and the last charset wins. For
    // example, text/json; Charset="windows-1256" gives windows-1256 with the quotes removed.
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray trimmed = part.trimmed();
        if (trimmed.toLower().startsWith("charset="))
            charset = trimmed.mid(8).trimmed().replace('"', "");
    }
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        // A name that QStringDecoder does not know gives an invalid decoder and falls through to
        // UTF-8.
        if (decoder.isValid())
            return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

struct Parsed
{
    // empty marks a body with no text, which differs from a body that is JSON null.
    bool empty = true;
    QJsonValue value;
};

// Any JSON value, scalars included; raises ResponseFormatError when the text is not JSON.
Parsed parseBody(const QString& text)
{
    if (text.isEmpty())
        return {};
    QJsonParseError error{};
    // QJsonDocument takes only an array or object at the top level, so wrapping the text in
    // brackets lets scalars parse too; 42 becomes [42].
    const QByteArray wrapped = "[" + text.toUtf8() + "]";
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    // The size check rejects text holding several values; 1, 2 gives two elements.
    if (error.error != QJsonParseError::NoError || doc.array().size() != 1) {
        const QString reason = error.error != QJsonParseError::NoError ? error.errorString()
                                                                         : QStringLiteral("more than one value");
        throw ResponseFormatError(QStringLiteral("پاسخ JSON نیست: ") + reason);
    }
    return {false, doc.array().at(0)};
}

[[noreturn]] void raiseErrorBody(int status, const Parsed& parsed)
{
    if (!parsed.empty && parsed.value.isObject()) {
        const QJsonObject body = parsed.value.toObject();
        // Only an object with a string code counts as the server's structured error; its message
        // is required, and each value under fields is kept as text.
        if (body.value(QStringLiteral("code")).isString()) {
            const QString message = json::requiredText(body, QStringLiteral("message"));
            QMap<QString, QString> fields;
            const QJsonObject given = body.value(QStringLiteral("fields")).toObject();
            for (auto it = given.begin(); it != given.end(); ++it)
                fields.insert(it.key(), json::valueText(it.value()));
            throw ApiError(body.value(QStringLiteral("code")).toString(), message, status, fields);
        }
    }
    // Otherwise, for example a 503 with an HTML body, the error is internal_error with a text that
    // names the status.
    throw ApiError(kInternal, serverErrorText(status), status);
}

std::optional<QJsonObject> readStrict(ApiArea area, int status, const QByteArray& contentType, const QByteArray& body)
{
    // A 204 from support has no body and yields no object.
    if (area == ApiArea::support && status == 204)
        return std::nullopt;
    Parsed parsed;
    try {
        parsed = parseBody(decodeBody(contentType, body));
        // Error statuses are raised inside the try so that a malformed error body is reported as
        // unreadable as well.
        if (status >= 400)
            raiseErrorBody(status, parsed);
    } catch (const ResponseFormatError&) {
        // Parse failures and JSON format exceptions both become internal_error with the unreadable
        // text and the status.
        throw ApiError(kInternal, kUnreadable, status);
    } catch (const JsonFormatException&) {
        throw ApiError(kInternal, kUnreadable, status);
    }
    if (!parsed.empty && parsed.value.isObject())
        return parsed.value.toObject();
    // Tunnel takes an empty or non-object success body as an empty object; the other strict areas
    // refuse it.
    if (area == ApiArea::tunnel)
        return QJsonObject();
    throw ApiError(kInternal, kUnexpectedShape, status);
}

std::optional<QJsonObject> readSessions(int status, const QByteArray& contentType, const QByteArray& body)
{
    // Without a catch here, a ResponseFormatError reaches the caller as it is.
    const Parsed parsed = parseBody(decodeBody(contentType, body));
    if (status >= 400)
        raiseErrorBody(status, parsed);
    if (!parsed.empty && parsed.value.isObject())
        return parsed.value.toObject();
    // An empty or non-object success body becomes an empty object.
    return QJsonObject();
}

std::optional<QJsonObject> readLenient(int status, const QByteArray& contentType, const QByteArray& body)
{
    // These areas never read an error body.
    if (status >= 400)
        throw ApiError(kInternal, serverErrorText(status), status);
    const Parsed parsed = parseBody(decodeBody(contentType, body));
    // A success body must be a JSON object.
    if (parsed.empty || !parsed.value.isObject())
        throw ResponseFormatError(QStringLiteral("پاسخ نامعتبر."));
    return parsed.value.toObject();
}
}

std::chrono::milliseconds defaultTimeout(ApiArea area)
{
    switch (area) {
    case ApiArea::account:
    case ApiArea::tunnel:
    case ApiArea::support:
        return 20s;
    case ApiArea::sessions:
    case ApiArea::games:
    case ApiArea::content:
        return 15s;
    }
    // Reached only for a value outside the listed enumerators.
    return 20s;
}

qint64 defaultAnswerLimit(ApiArea area)
{
    // Limits are in bytes, for example 1 MiB = 1048576.
    constexpr qint64 kMiB = 1024 * 1024;
    switch (area) {
    case ApiArea::account:
    case ApiArea::sessions:
        return 1 * kMiB;
    case ApiArea::tunnel:
    case ApiArea::support:
    case ApiArea::content:
        return 4 * kMiB;
    case ApiArea::games:
        return 8 * kMiB;
    }
    return 1 * kMiB;
}

// The answer is reported like an unreadable one, and the limit goes to the log.
void raiseAnswerTooLarge(int status, qint64 limit)
{
    qCWarning(lcApi).noquote() << QStringLiteral("پاسخ سرور از ") + QString::number(limit)
                                      + QStringLiteral(" بایت بزرگتر بود و قطع شد");
    throw ApiError(kInternal, kUnreadable, status);
}

// transportText is passed on only for lenient areas; the others use a fixed network_unreachable
// error.
void raiseFailureBeforeAnswer(ApiArea area, const QString& transportText)
{
    if (isLenient(area))
        throw TransportError(transportText);
    if (area == ApiArea::sessions)
        throw ApiError(QStringLiteral("network_unreachable"), QStringLiteral("به سرور وصل نشدیم."));
    throw ApiError(QStringLiteral("network_unreachable"), QStringLiteral("به سرور وصل نشدیم. اینترنتت را بررسی کن."));
}

std::optional<QJsonObject> readAnswer(ApiArea area, int status, const QByteArray& contentType, const QByteArray& body)
{
    if (isLenient(area))
        return readLenient(status, contentType, body);
    if (area == ApiArea::sessions)
        return readSessions(status, contentType, body);
    return readStrict(area, status, contentType, body);
}

}
