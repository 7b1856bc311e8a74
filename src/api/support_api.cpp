/*
 * Wraps an ApiClient of the support area. Listing, fetching, creating and posting use the client's
 * get and post helpers. The long poll and the image upload build an ApiRequest by hand, so they
 * can set their own timeout, or a raw body with its content type. Answers become a TicketList or a
 * TicketThread.
 */
#include "api/support_api.h"

#include "api/api_error.h"

#include <QUrl>

namespace velmora {

namespace {
OrderedJson messageBody(const QString& body)
{
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("body"), body);
    return out;
}

// The ticket id is joined into the path as given, for example "/support/tickets/42".
QString ticketPath(const QString& ticketId)
{
    return QStringLiteral("/support/tickets/") + ticketId;
}
}

SupportApi::SupportApi(QString token, QString baseUrl, std::optional<std::chrono::milliseconds> timeout,
                       std::chrono::milliseconds longPollTimeout)
    : m_client(ApiArea::support, std::move(token), std::move(baseUrl), timeout), m_longPollTimeout(longPollTimeout)
{
}

QCoro::Task<TicketList> SupportApi::listTickets()
{
    co_return TicketList::fromJson(co_await m_client.get(QStringLiteral("/support/tickets")));
}

QCoro::Task<TicketThread> SupportApi::getThread(QString ticketId)
{
    co_return TicketThread::fromJson(co_await m_client.get(ticketPath(ticketId)));
}

QCoro::Task<std::optional<TicketThread>> SupportApi::waitThread(QString ticketId, QString since)
{
    ApiRequest request;
    // `since` is percent-encoded, so characters such as ':' or '+' in a timestamp reach the server
    // intact ('+' becomes "%2B").
    request.path = ticketPath(ticketId) + QStringLiteral("?since=") + QString::fromLatin1(QUrl::toPercentEncoding(since));
    // The long poll gets its own limit, 40 seconds by default, in place of the client's timeout,
    // since the server holds it open.
    request.timeout = m_longPollTimeout;
    const auto answer = co_await m_client.send(std::move(request));
    // An empty result from send means the answer had no body; it is passed on as "nothing newer".
    if (!answer)
        co_return std::nullopt;
    co_return TicketThread::fromJson(*answer);
}

QCoro::Task<TicketThread> SupportApi::createTicket(NewTicket ticket)
{
    co_return TicketThread::fromJson(co_await m_client.post(QStringLiteral("/support/tickets"), ticket.toJson()));
}

QCoro::Task<TicketThread> SupportApi::postMessage(QString ticketId, QString body)
{
    co_return TicketThread::fromJson(
        co_await m_client.post(ticketPath(ticketId) + QStringLiteral("/messages"), messageBody(body)));
}

QCoro::Task<TicketThread> SupportApi::uploadImage(QString ticketId, QByteArray bytes, QString contentType)
{
    ApiRequest request;
    // The method is set by hand, and the image bytes go as the body unchanged, with the caller's
    // content type.
    request.method = "POST";
    request.path = ticketPath(ticketId) + QStringLiteral("/images");
    request.body = std::move(bytes);
    request.contentType = contentType.toUtf8();
    const auto answer = co_await m_client.send(std::move(request));
    // An upload must return the updated thread, so an answer without a body becomes an ApiError
    // with code internal_error and status 204.
    if (!answer)
        throw ApiError(QStringLiteral("internal_error"), QStringLiteral("پاسخ سرور شکل مورد انتظار را نداشت."), 204);
    co_return TicketThread::fromJson(*answer);
}

}
