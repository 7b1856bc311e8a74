// Requests per second of the development backend for /me and /api/app/games over
// keep-alive connections on loopback. The server runs on its own thread, the clients on the
// main thread; request logging is off so the figure is the server's own work.
#include "dev_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using velmora::devserver::DevServer;
using velmora::devserver::DevServerOptions;

namespace {

// One keep-alive connection sending the same request again as soon as each answer is whole.
class Connection : public QObject {
public:
    // Connecting starts at once. The first request goes out on connected and each later one from
    // read(), so each connection keeps one request in flight. The clock and the latency list are
    // shared by all connections and must outlive them.
    Connection(quint16 port, QByteArray request, QElapsedTimer* clock, qint64 stopAtMs, std::vector<qint64>* latencies)
        : m_request(std::move(request)), m_clock(clock), m_stopAtMs(stopAtMs), m_latencies(latencies)
    {
        connect(&m_socket, &QTcpSocket::connected, this, &Connection::send);
        connect(&m_socket, &QTcpSocket::readyRead, this, &Connection::read);
        m_socket.connectToHost(QHostAddress::LocalHost, port);
    }
    bool done() const { return m_done; }
    qint64 answered() const { return m_answered; }
    qint64 failed() const { return m_failed; }

private:
    void send()
    {
        m_sentAtNs = m_clock->nsecsElapsed();
        m_socket.write(m_request);
    }
    void read()
    {
        // Answers can arrive split or several at once, so bytes collect here and the loop takes
        // off each complete answer in turn.
        m_buffer += m_socket.readAll();
        for (;;) {
            const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            qint64 length = 0;
            // The header match ignores case, and mid(15) skips the 15 characters of
            // "content-length:". For example, "Content-Length: 42" gives 42. With no such header
            // the length stays 0, so the head alone makes a whole answer.
            for (const QByteArray& line : m_buffer.left(headEnd).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            // The body is not complete yet, so the loop waits for the next readyRead.
            if (m_buffer.size() < headEnd + 4 + length)
                return;
            // Only a 200 status line counts as answered. Any other status is counted as failed,
            // but its latency is still recorded.
            if (m_buffer.startsWith("HTTP/1.1 200"))
                ++m_answered;
            else
                ++m_failed;
            m_latencies->push_back(m_clock->nsecsElapsed() - m_sentAtNs);
            m_buffer.remove(0, headEnd + 4 + length);
            // The stop time is checked only after a whole answer, so a connection never quits
            // mid-request and can run slightly past the planned end.
            if (m_clock->elapsed() >= m_stopAtMs) {
                m_done = true;
                m_socket.disconnectFromHost();
                return;
            }
            send();
        }
    }

    QTcpSocket m_socket;
    QByteArray m_request;
    QByteArray m_buffer;
    QElapsedTimer* m_clock;
    qint64 m_stopAtMs;
    std::vector<qint64>* m_latencies;
    qint64 m_sentAtNs = 0;
    qint64 m_answered = 0;
    qint64 m_failed = 0;
    bool m_done = false;
};

struct Figures {
    double perSecond = 0;
    double medianMs = 0;
    qint64 failed = 0;
};

Figures run(quint16 port, const QByteArray& path, const QString& token, int connections, int seconds)
{
    // One fixed request is reused for every send. Keep-alive lets each connection carry all of
    // them.
    const QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n"
                               "Authorization: Bearer " + token.toLatin1() + "\r\n\r\n";
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> latencies;
    std::vector<std::unique_ptr<Connection>> open;
    for (int i = 0; i < connections; ++i)
        open.push_back(std::make_unique<Connection>(port, request, &clock, qint64(seconds) * 1000, &latencies));
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The loop ends when every connection is done, or 5 s after the planned end so that a
        // stalled connection cannot hang the run. The check only runs every 20 ms.
        if (std::all_of(open.begin(), open.end(), [](const auto& c) { return c->done(); }) || clock.elapsed() > seconds * 1000 + 5000)
            loop.quit();
    });
    poll.start(20);
    loop.exec();
    Figures figures;
    qint64 answered = 0;
    for (const auto& connection : open) {
        answered += connection->answered();
        figures.failed += connection->failed();
    }
    // The rate is divided by the whole elapsed time, including connecting and the poll delay. For
    // example, 30000 answers in 3.02 s gives about 9934 req/s.
    figures.perSecond = answered / (clock.elapsed() / 1000.0);
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        // This takes the upper median: with 4 latencies, index 2, the third smallest.
        figures.medianMs = latencies[latencies.size() / 2] / 1e6;
    }
    return figures;
}

QString login(quint16 port)
{
    // A blocking helper. It reads until a '}' has arrived or 3 s pass without data, then parses
    // the JSON after the head.
    auto exchange = [port](const QByteArray& path, const QByteArray& body) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        socket.waitForConnected(3000);
        socket.write("POST " + path + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: "
                     + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QByteArray answer;
        while (!answer.contains("}") && socket.waitForReadyRead(3000))
            answer += socket.readAll();
        return QJsonDocument::fromJson(answer.mid(answer.indexOf("\r\n\r\n") + 4)).object();
    };
    const QJsonObject code = exchange("/api/app/auth/request-code", R"({"phone":"9121234567"})");
    // The verify step sends the devCode that the request-code answer returned.
    const QJsonObject session = exchange("/api/app/auth/verify",
                                         R"({"phone":"9121234567","fingerprint":"bench","code":")"
                                             + code.value(QStringLiteral("devCode")).toString().toLatin1() + "\"}");
    return session.value(QStringLiteral("token")).toString();
}

}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Request logging is switched off so that log output does not weigh on the measured work.
    QLoggingCategory::setFilterRules(QStringLiteral("velmora.devserver.info=false"));
    const int connections = 8;
    const int seconds = 3;

    QThread serverThread;
    serverThread.start();
    QObject anchor;
    anchor.moveToThread(&serverThread);
    DevServer* server = nullptr;
    QString error;
    // anchor lives on the server thread, so this lambda runs there. BlockingQueuedConnection holds
    // the main thread until it returns, so server and error are set by the time they are checked.
    QMetaObject::invokeMethod(&anchor, [&] {
        DevServerOptions options;
        options.seedPath = DevServerOptions::defaultSeedPath();
        options.autoSupport = false;
        server = new DevServer(options);
        if (!server->start(&error)) {
            delete server;
            server = nullptr;
        }
    }, Qt::BlockingQueuedConnection);
    if (!server) {
        std::fprintf(stderr, "devserver did not start: %s\n", qPrintable(error));
        return 1;
    }
    const quint16 port = server->port();
    const QString token = login(port);
    if (token.isEmpty()) {
        std::fprintf(stderr, "login failed\n");
        return 1;
    }

    // The warm-up figures are thrown away.
    run(port, "/api/app/me", token, connections, 1);   // warm-up
    const Figures me = run(port, "/api/app/me", token, connections, seconds);
    const Figures games = run(port, "/api/app/games", token, connections, seconds);
    std::printf("devserver_me_requests_per_second: %.0f req/s\n", me.perSecond);
    std::printf("devserver_me_median_latency: %.3f ms\n", me.medianMs);
    std::printf("devserver_games_requests_per_second: %.0f req/s\n", games.perSecond);
    std::printf("devserver_games_median_latency: %.3f ms\n", games.medianMs);
    std::printf("devserver_keepalive_connections: %d connections\n", connections);
    std::printf("devserver_failed_answers: %lld answers\n", static_cast<long long>(me.failed + games.failed));

    // The server is deleted on the thread that created it, before that thread is told to quit.
    QMetaObject::invokeMethod(&anchor, [&] { delete server; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    return 0;
}
