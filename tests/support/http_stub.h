#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 for transport tests: each rule answers one
// method and path with any status, headers, body and delay, or never answers, or drops
// the connection. Every request is recorded.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <chrono>

namespace velmora::test {

struct StubResponse
{
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;
    std::chrono::milliseconds delay{0};
    bool hang = false;           // keep the connection open and never answer
    bool dropConnection = false; // close the connection without an answer

    static StubResponse json(int status, const QByteArray& body);
};

struct StubRequest
{
    QByteArray method;
    QByteArray target;                  // path and query as sent
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

class HttpStub : public QObject
{
    Q_OBJECT
public:
    explicit HttpStub(QObject* parent = nullptr);

    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const;

    // Answers requests whose method matches and whose target (without the query, unless
    // the rule's path holds one) equals the path. Later rules win.
    void respond(const QByteArray& method, const QString& path, StubResponse response);
    // For requests that no rule matches; 404 with an empty object unless set.
    void setFallback(StubResponse response) { m_fallback = std::move(response); }

    const QList<StubRequest>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

private:
    struct Rule
    {
        QByteArray method;
        QString path;
        StubResponse response;
    };
    void onConnection();
    void serve(QTcpSocket* socket, const StubRequest& request);

    QTcpServer m_server;
    QList<Rule> m_rules;
    StubResponse m_fallback = StubResponse::json(404, "{}");
    QList<StubRequest> m_requests;
};

}
