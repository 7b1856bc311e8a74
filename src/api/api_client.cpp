#include "api/api_client.h"

#include "api/api_error.h"
#include "platform/memory_release.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace velmora {

namespace {
// Replies and the manager are released from the event loop: the coroutine resumes
// inside their signals, where deleting them at once is unsafe.
struct DeleteLater
{
    void operator()(QObject* object) const
    {
        if (object)
            object->deleteLater();
    }
};

// Network-layer errors (connection, time-out, cut body, redirect refused) mean no
// complete answer arrived even when a status line did; the other error codes only
// mirror an HTTP error status (400 is a "protocol" error for Qt).
bool noAnswer(QNetworkReply::NetworkError error)
{
    const int code = int(error);
    return code > 0 && code < 200;
}

// Bodies above this are decoded and parsed on a worker thread, not the UI's.
constexpr qint64 kParseAwayBytes = 256 * 1024;

struct ReadOutcome
{
    std::optional<QJsonObject> answer;
    std::exception_ptr error;
};

ReadOutcome readCaught(ApiArea area, int status, const QByteArray& contentType, const QByteArray& body)
{
    try {
        return {readAnswer(area, status, contentType, body), nullptr};
    } catch (...) {
        return {std::nullopt, std::current_exception()};
    }
}

// What has arrived of an answer, read off the reply as it comes.
struct AnswerBody
{
    QByteArray data;
    bool cut = false;
};

// Qt keeps at most this much of an answer that nobody has read yet: the transfer waits for
// us instead of filling memory while the interface thread is busy elsewhere.
constexpr qint64 kReadAhead = 256 * 1024;

// Collects the answer and stops the transfer as soon as the answer says or shows that it is
// larger than the limit, however large or endless it is.
void capAnswer(QNetworkReply* reply, qint64 limit, const std::shared_ptr<AnswerBody>& body)
{
    reply->setReadBufferSize(kReadAhead);
    auto stop = [reply, limit, body](qint64 size) {
        if (size > limit && !body->cut) {
            body->cut = true;
            body->data = QByteArray();
            reply->abort();
            // What the runaway answer took of the heap goes back now, not at the next logout.
            platform::releaseFreedMemory();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, stop] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known)
            stop(length);
    });
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, body, stop] {
        if (body->cut)
            return;
        body->data += reply->readAll();
        stop(body->data.size());
    });
}

// The whole body once the reply has finished: what was collected and what still waits.
QByteArray takeBody(QNetworkReply* reply, AnswerBody& body)
{
    QByteArray all = std::move(body.data);
    all += reply->readAll();
    return all;
}
}

// A reply handed on to the wait for a late answer.
struct ApiClient::Reply
{
    std::unique_ptr<QNetworkReply, DeleteLater> reply;
    std::shared_ptr<AnswerBody> body;
};

struct ApiClient::Pool
{
    std::unique_ptr<QNetworkAccessManager, DeleteLater> manager{new QNetworkAccessManager};
    QSet<QNetworkReply*> inFlight;
    bool closed = false;
};

ApiClient::ApiClient(ApiArea area, std::optional<QString> token, QString baseUrl,
                     std::optional<std::chrono::milliseconds> timeout)
    : m_area(area),
      m_token(std::move(token)),
      m_baseUrl(std::move(baseUrl)),
      m_timeout(timeout.value_or(defaultTimeout(area))),
      m_pool(std::make_shared<Pool>())
{
    while (m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl.chop(1);
    // The token must never follow a redirect to another origin.
    m_pool->manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
}

ApiClient::~ApiClient()
{
    close();
}

void ApiClient::close()
{
    m_pool->closed = true;
    const auto inFlight = m_pool->inFlight;
    for (QNetworkReply* reply : inFlight)
        reply->abort();
}

QUrl ApiClient::urlFor(const QString& path, bool fullPath) const
{
    return QUrl(m_baseUrl + (fullPath ? QString() : QStringLiteral("/api/app")) + path, QUrl::TolerantMode);
}

QCoro::Task<QJsonObject> ApiClient::get(QString path)
{
    ApiRequest request;
    request.path = std::move(path);
    const auto answer = co_await send(std::move(request));
    if (!answer)
        throw ApiError(QStringLiteral("internal_error"), QStringLiteral("پاسخ سرور شکل مورد انتظار را نداشت."), 204);
    co_return *answer;
}

QCoro::Task<QJsonObject> ApiClient::post(QString path, OrderedJson body)
{
    ApiRequest request;
    request.method = "POST";
    request.path = std::move(path);
    request.body = body.toJson();
    const auto answer = co_await send(std::move(request));
    if (!answer)
        throw ApiError(QStringLiteral("internal_error"), QStringLiteral("پاسخ سرور شکل مورد انتظار را نداشت."), 204);
    co_return *answer;
}

QCoro::Task<std::optional<QJsonObject>> ApiClient::send(ApiRequest request)
{
    // Everything the call needs after a suspension is held here, not read through
    // `this`: the client may be closed and gone before the answer arrives.
    const std::shared_ptr<Pool> pool = m_pool;
    const ApiArea area = m_area;
    const auto timeout = request.timeout.value_or(m_timeout);
    const std::optional<QString> token = request.token ? request.token : m_token;
    const qint64 limit = request.answerLimit.value_or(defaultAnswerLimit(area));

    if (pool->closed)
        raiseFailureBeforeAnswer(area, QStringLiteral("the client is closed"));

    QNetworkRequest http(urlFor(request.path, request.fullPath));
    http.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    if (request.method == "POST")
        http.setRawHeader("content-type", request.contentType);
    if (token)
        http.setRawHeader("authorization", "Bearer " + token->toUtf8());

    std::unique_ptr<QNetworkReply, DeleteLater> reply(
        request.method == "POST" ? pool->manager->post(http, request.body.value_or(QByteArray("{}")))
                                 : pool->manager->sendCustomRequest(http, request.method));
    const auto received = std::make_shared<AnswerBody>();
    capAnswer(reply.get(), limit, received);
    pool->inFlight.insert(reply.get());
    const bool finished = co_await qCoro(reply.get()).waitForFinished(timeout);
    pool->inFlight.remove(reply.get());

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (received->cut)
        raiseAnswerTooLarge(status.toInt(), limit);
    if (!finished) {
        if (request.onLateAnswer) {
            auto late = std::make_shared<Reply>();
            late->reply = std::move(reply);
            late->body = received;
            awaitLateAnswer(late, pool, area, request.onLateAnswer, request.lateWait); // goes on by itself
        } else {
            reply->abort();
        }
        raiseFailureBeforeAnswer(area, QStringLiteral("no answer within %1 ms").arg(timeout.count()));
    }
    if (noAnswer(reply->error()) || !status.isValid())
        raiseFailureBeforeAnswer(area, reply->errorString());
    const QByteArray contentType = reply->rawHeader("content-type");
    QByteArray body = takeBody(reply.get(), *received);
    reply.reset(); // its buffers go before the body is parsed
    if (body.size() <= kParseAwayBytes)
        co_return readAnswer(area, status.toInt(), contentType, body);
    // A large body is decoded and parsed on a worker: the interface keeps drawing meanwhile.
    ReadOutcome outcome = co_await QtConcurrent::run(readCaught, area, status.toInt(), contentType, std::move(body));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return std::move(outcome.answer);
}

QCoro::Task<> ApiClient::awaitLateAnswer(std::shared_ptr<Reply> late, std::shared_ptr<Pool> pool, ApiArea area,
                                         std::function<void(QJsonObject)> onAnswer, std::chrono::milliseconds wait)
{
    QNetworkReply* reply = late->reply.get();
    pool->inFlight.insert(reply); // closing the client still ends it
    const bool finished = co_await qCoro(reply).waitForFinished(wait);
    pool->inFlight.remove(reply);
    if (!finished) {
        reply->abort();
        co_return;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (late->body->cut || noAnswer(reply->error()) || !status.isValid())
        co_return;
    std::optional<QJsonObject> answer;
    try {
        answer = readAnswer(area, status.toInt(), reply->rawHeader("content-type"), takeBody(reply, *late->body));
    } catch (...) {
        co_return; // a refusal or a malformed answer: nothing was granted
    }
    if (answer && onAnswer)
        onAnswer(*answer);
}

}
