/*
 * Runs the development backend inside the test process on the fixture's fake clock and drives it
 * with blocking HTTP calls through a private network manager. Call start() before any request,
 * because baseUrl() is empty until the server exists. get, post, requestCount, clearRequestCounts
 * and login all go through send(). login chains two posts and passes the devCode from the first
 * answer to verify.
 */
#include "dev_server_fixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>

namespace velmora::test {

devserver::DevServerOptions DevServerFixture::testOptions()
{
    devserver::DevServerOptions options;
    options.seedPath = devserver::DevServerOptions::defaultSeedPath();
    options.devControl = true;
    options.autoSupport = false;
    options.longPollHoldMs = 400;
    // Inside a test's own network namespace the server nodes are real: the engine in node
    // mode, each in a namespace of its own linked to the test's.
    if (!qEnvironmentVariableIsEmpty("VELMORA_TEST_NAMESPACE") && !qEnvironmentVariableIsEmpty("VELMORA_BINARY_DIR"))
        options.nodeEngine = qEnvironmentVariable("VELMORA_BINARY_DIR") + QStringLiteral("/src/velmora-engine");
    return options;
}

DevServerFixture::DevServerFixture(devserver::DevServerOptions options) : m_options(std::move(options))
{
    // One line per request drowns a failure's output; VELMORA_DEVSERVER_LOG=1 brings them back.
    if (qEnvironmentVariableIsEmpty("VELMORA_DEVSERVER_LOG"))
        QLoggingCategory::setFilterRules(QStringLiteral("velmora.devserver.info=false"));
}

DevServerFixture::~DevServerFixture() = default;

bool DevServerFixture::start()
{
    // The server reads time through a closure over `clock`, so advanceSeconds on the fixture's
    // clock moves the server's time. Calling start() again replaces the previous server.
    m_server = std::make_unique<devserver::DevServer>(m_options, clock.clock());
    return m_server->start(&m_error);
}

QString DevServerFixture::baseUrl() const
{
    return m_server ? m_server->baseUrl() : QString();
}

HttpResult DevServerFixture::send(const QByteArray& method, const QString& path, const QByteArray& body,
                                  const QString& token, const QByteArray& contentType, int timeoutMs)
{
    QNetworkRequest request(QUrl(baseUrl() + path));
    // The bearer header is sent only when there is a token, so an empty token makes an anonymous
    // request.
    if (!token.isEmpty())
        request.setRawHeader("authorization", "Bearer " + token.toUtf8());
    // GET never carries a content type. Other methods use the given one, or none when it is empty.
    if (method != "GET" && !contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // Redirects are not followed, so a test sees the 3xx status and its location header itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QElapsedTimer clockTimer;
    clockTimer.start();
    // The unique_ptr deletes the reply on every return, including after an abort on time-out.
    std::unique_ptr<QNetworkReply> reply(method == "GET" ? m_network.get(request)
                                                         : m_network.sendCustomRequest(request, method, body));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The loop ends on whichever comes first, the reply finishing or timeoutMs passing.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // A reply that is already finished would never emit finished again, so exec() would wait for
    // the whole timeout.
    if (!reply->isFinished())
        loop.exec();

    HttpResult result;
    result.elapsedMs = clockTimer.elapsed();
    // On time-out the result keeps status 0 and an empty body, but elapsedMs is still filled in.
    if (!reply->isFinished()) {
        reply->abort();
        return result;
    }
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    // Header names are lowercased, so tests look them up as, for example, "content-type".
    for (const auto& [name, value] : reply->rawHeaderPairs())
        result.headers.insert(name.toLower(), value);
    // An array or non-JSON body leaves json empty, so code() and field() return empty strings.
    const QJsonDocument document = QJsonDocument::fromJson(result.body);
    if (document.isObject())
        result.json = document.object();
    return result;
}

HttpResult DevServerFixture::get(const QString& path, const QString& token, int timeoutMs)
{
    return send("GET", path, {}, token, {}, timeoutMs);
}

HttpResult DevServerFixture::post(const QString& path, const QJsonObject& body, const QString& token)
{
    return send("POST", path, QJsonDocument(body).toJson(QJsonDocument::Compact), token);
}

int DevServerFixture::requestCount(const QString& methodAndPath)
{
    const HttpResult counts = get(QStringLiteral("/__dev/requests"));
    // -1 separates "could not read" from a real zero. A path missing from counts reads as 0.
    if (counts.status != 200)
        return -1;
    return counts.json.value(QStringLiteral("counts")).toObject().value(methodAndPath).toInt(0);
}

void DevServerFixture::clearRequestCounts()
{
    send("DELETE", QStringLiteral("/__dev/requests"));
}

QString DevServerFixture::login(const QString& phone, const QString& fingerprint)
{
    // Both steps fail quietly: a failed code request returns early, and a failed verify has no
    // token field, so both give an empty string.
    const HttpResult code = post(QStringLiteral("/api/app/auth/request-code"), {{QStringLiteral("phone"), phone}});
    if (code.status != 200)
        return {};
    const HttpResult verified = post(QStringLiteral("/api/app/auth/verify"),
                                     {{QStringLiteral("phone"), phone},
                                      {QStringLiteral("code"), code.json.value(QStringLiteral("devCode")).toString()},
                                      {QStringLiteral("fingerprint"), fingerprint}});
    return verified.json.value(QStringLiteral("token")).toString();
}

QString randomPublicKey()
{
    // 32 random bytes encode to 44 base64 characters, ending in one '='.
    QByteArray key(32, Qt::Uninitialized);
    for (char& byte : key)
        byte = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(key.toBase64());
}

}
