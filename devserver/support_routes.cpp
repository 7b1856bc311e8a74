/*
 * Serves the app's support endpoints on top of SupportDesk, MediaStore and SessionTokens. Every
 * handler authenticates the bearer token first; those addressing one conversation go through
 * ownTicket, which answers another account's ticket as not found and refuses writes to a closed
 * one with 409. Text fields are checked with the same subject and body rules the client runs,
 * collected on the BodyReader before the desk is touched. Images are checked for type, size,
 * emptiness and leading bytes, stored privately and added as a message with no text. Handlers that
 * write mark the thread read by the user and return the whole thread.
 */
#include "support_routes.h"

#include "api_failure.h"
#include "body_reader.h"
#include "media_store.h"
#include "secure_random.h"
#include "session_tokens.h"
#include "support_desk.h"

namespace velmora::devserver {

namespace {
// 2 MiB, 2,097,152 bytes; a body of exactly that size is accepted, one byte more is refused.
constexpr qint64 kImageLimit = 2 * 1024 * 1024;

// The file's own first bytes must say what the content type says.
bool contentMatches(const QString& type, const QByteArray& data)
{
    // Compares the data's first bytes with a fixed signature for each accepted type; any other
    // type never matches.
    if (type == QLatin1String("image/png"))
        return data.startsWith("\x89PNG\r\n\x1a\n");
    if (type == QLatin1String("image/jpeg"))
        return data.startsWith("\xff\xd8\xff");
    if (type == QLatin1String("image/webp"))
        return data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP";
    return false;
}

QString extensionFor(const QString& type)
{
    if (type == QLatin1String("image/png"))
        return QStringLiteral("png");
    if (type == QLatin1String("image/webp"))
        return QStringLiteral("webp");
    // Every type other than PNG and WebP gets jpg; image() only lets PNG, JPEG and WebP reach
    // this.
    return QStringLiteral("jpg");
}
}

QMap<QString, QString> SupportRoutes::subjectErrors(const QString& subject)
{
    // Lengths are taken after trimming and counted in UTF-16 units; 3 to 120 pass, so "  ab " (2)
    // fails. At most one error is returned per field.
    const qsizetype length = subject.trimmed().size();
    if (length < 3)
        return {{QStringLiteral("subject"), QStringLiteral("موضوع را کوتاه ولی روشن بنویس")}};
    if (length > 120)
        return {{QStringLiteral("subject"), QStringLiteral("موضوع طولانی است")}};
    return {};
}

QMap<QString, QString> SupportRoutes::bodyErrors(const QString& body)
{
    // Trimmed length 2 to 4000 inclusive passes; a missing body arrives as an empty string and
    // fails as empty.
    const qsizetype length = body.trimmed().size();
    if (length < 2)
        return {{QStringLiteral("body"), QStringLiteral("پیام خالی است")}};
    if (length > 4000)
        return {{QStringLiteral("body"), QStringLiteral("پیام از 4000 نویسه بیشتر شده")}};
    return {};
}

void SupportRoutes::install(Router& router)
{
    // Each "{}" segment is handed to the handler as p[0].
    router.add(QStringLiteral("GET"), QStringLiteral("/api/app/support/tickets"),
               [this](const ApiRequest& r, const RouteParams&) { return list(r); });
    router.add(QStringLiteral("POST"), QStringLiteral("/api/app/support/tickets"),
               [this](const ApiRequest& r, const RouteParams&) { return create(r); });
    router.add(QStringLiteral("GET"), QStringLiteral("/api/app/support/tickets/{}"),
               [this](const ApiRequest& r, const RouteParams& p) { return thread(r, p[0]); });
    router.add(QStringLiteral("POST"), QStringLiteral("/api/app/support/tickets/{}/messages"),
               [this](const ApiRequest& r, const RouteParams& p) { return message(r, p[0]); });
    router.add(QStringLiteral("POST"), QStringLiteral("/api/app/support/tickets/{}/images"),
               [this](const ApiRequest& r, const RouteParams& p) { return image(r, p[0]); });
}

SupportTicket& SupportRoutes::ownTicket(const ApiRequest& request, const QString& ticketId, bool forWriting)
{
    // authenticate runs before the lookup, so a bad token fails as unauthorized before any ticket
    // is looked at.
    SupportTicket* ticket = m_desk.find(m_tokens.authenticate(request), ticketId);
    if (!ticket)
        throw ApiFailure::notFound(QStringLiteral("این گفتگو پیدا نشد."));
    if (forWriting && ticket->status == QLatin1String("closed"))
        throw ApiFailure(409, QStringLiteral("ticket_closed"),
                         QStringLiteral("این گفتگو بسته شده. اگر باز هم مشکلی بود، گفتگوی تازه باز کن."));
    return *ticket;
}

Reply SupportRoutes::list(const ApiRequest& request)
{
    return ApiResponse::json(m_desk.listJson(m_tokens.authenticate(request)));
}

Reply SupportRoutes::thread(const ApiRequest& request, const QString& ticketId)
{
    SupportTicket& ticket = ownTicket(request, ticketId, false);
    // The mere presence of `since` selects the long poll; an empty value never equals a "v..."
    // version, so it returns the thread at once.
    if (request.query.hasQueryItem(QStringLiteral("since")))
        return m_desk.waitForChange(ticket, request.query.queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded),
                                    m_holdMs);
    // A plain read shows the thread, so support's messages count as read before it is rendered.
    m_desk.readByUser(ticket);
    return ApiResponse::json(m_desk.threadJson(ticket));
}

Reply SupportRoutes::create(const ApiRequest& request)
{
    const QString accountId = m_tokens.authenticate(request);
    BodyReader body(request);
    const std::optional<QString> subject = body.optionalText(QStringLiteral("subject"));
    const std::optional<QString> text = body.optionalText(QStringLiteral("body"));
    // The length rules run only when both fields were read without errors, so a malformed field is
    // not reported twice.
    if (!body.hasErrors()) {
        const auto subjectProblems = subjectErrors(subject.value_or(QString()));
        const auto bodyProblems = bodyErrors(text.value_or(QString()));
        for (auto it = subjectProblems.cbegin(); it != subjectProblems.cend(); ++it)
            body.fail(it.key(), it.value());
        for (auto it = bodyProblems.cbegin(); it != bodyProblems.cend(); ++it)
            body.fail(it.key(), it.value());
    }
    body.finish();
    // The stored values are trimmed, matching what the length rules measured.
    SupportTicket& ticket = m_desk.create(accountId, subject->trimmed(), text->trimmed());
    return ApiResponse::json(m_desk.threadJson(ticket));
}

Reply SupportRoutes::message(const ApiRequest& request, const QString& ticketId)
{
    // The closed check comes before the body is parsed, so a closed ticket answers 409 even when
    // the body is also invalid.
    SupportTicket& ticket = ownTicket(request, ticketId, true);
    BodyReader body(request);
    const std::optional<QString> text = body.optionalText(QStringLiteral("body"));
    if (!body.hasErrors()) {
        const auto problems = bodyErrors(text.value_or(QString()));
        for (auto it = problems.cbegin(); it != problems.cend(); ++it)
            body.fail(it.key(), it.value());
    }
    body.finish();
    m_desk.addUserMessage(ticket, text->trimmed());
    // addUserMessage has already raised the version and answered the long polls; this only moves
    // the user's read mark for the returned thread.
    m_desk.readByUser(ticket);
    return ApiResponse::json(m_desk.threadJson(ticket));
}

Reply SupportRoutes::image(const ApiRequest& request, const QString& ticketId)
{
    SupportTicket& ticket = ownTicket(request, ticketId, true);
    const QString type = request.mediaType();
    // Checks run in this order: type (415), size (413), empty (400), then leading bytes (415).
    if (type != QLatin1String("image/png") && type != QLatin1String("image/jpeg") && type != QLatin1String("image/webp"))
        throw ApiFailure(415, QStringLiteral("unsupported_media_type"), QStringLiteral("فقط PNG، JPEG یا WebP میشود فرستاد."));
    if (request.body.size() > kImageLimit)
        throw ApiFailure(413, QStringLiteral("image_too_large"),
                         QStringLiteral("حجم تصویر بیشتر از 2 مگابایت است. کوچکش کن و دوباره بفرست."));
    if (request.body.isEmpty())
        throw ApiFailure(400, QStringLiteral("empty_file"), QStringLiteral("این فایل خالی است."));
    if (!contentMatches(type, request.body))
        throw ApiFailure(415, QStringLiteral("invalid_image"), QStringLiteral("محتوای فایل با نوع تصویرش جور نیست."));

    // The file sits under the ticket's id with a random name, so repeated uploads to one ticket do
    // not share a path; the extension follows the declared type, already confirmed by its leading
    // bytes.
    const QString path = QStringLiteral("support/%1/%2.%3").arg(ticket.id, secureRandom::token(12), extensionFor(type));
    const QString token = m_media.putPrivate(path, type.toLatin1(), request.body);
    // The message has no text, so its preview in lists is the placeholder.
    m_desk.addUserMessage(ticket, QString(), path, token);
    m_desk.readByUser(ticket);
    return ApiResponse::json(m_desk.threadJson(ticket));
}

}
