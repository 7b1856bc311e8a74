#pragma once
// Runs the development backend in the test's own process and talks to it over loopback
// HTTP, so a test sees exactly what the client sees.
#include "dev_server.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QString>
#include <memory>

namespace velmora::test {

// A clock the test moves by hand.
class FakeClock {
public:
    QDateTime now = QDateTime::currentDateTimeUtc();
    devserver::Clock clock()
    {
        return [this] { return now; };
    }
    void advanceSeconds(qint64 seconds) { now = now.addSecs(seconds); }
};

struct HttpResult {
    int status = 0;              // 0: no answer (time-out or transport error)
    QByteArray body;
    QJsonObject json;            // the body when it is a JSON object
    QHash<QByteArray, QByteArray> headers;   // names in lower case
    qint64 elapsedMs = 0;

    QString code() const { return json.value(QStringLiteral("code")).toString(); }
    QString field(const QString& key) const
    {
        return json.value(QStringLiteral("fields")).toObject().value(key).toString();
    }
};

class DevServerFixture {
public:
    // Test defaults: control surface on, support silent, a 400 ms long-poll hold, fake clock.
    static devserver::DevServerOptions testOptions();

    explicit DevServerFixture(devserver::DevServerOptions options = testOptions());
    ~DevServerFixture();

    // Starts the server; false (with the reason in `error()`) when it cannot.
    bool start();
    QString error() const { return m_error; }
    QString baseUrl() const;

    HttpResult send(const QByteArray& method, const QString& path, const QByteArray& body = {},
                    const QString& token = {}, const QByteArray& contentType = "application/json; charset=utf-8",
                    int timeoutMs = 10000);
    HttpResult get(const QString& path, const QString& token = {}, int timeoutMs = 10000);
    HttpResult post(const QString& path, const QJsonObject& body = {}, const QString& token = {});

    // How many requests reached "METHOD /path" since the start or the last clear (control
    // surface); -1 when the count cannot be read.
    int requestCount(const QString& methodAndPath);
    void clearRequestCounts();

    // Requests a code and verifies it; returns the token, empty on failure.
    QString login(const QString& phone, const QString& fingerprint = QStringLiteral("test-fp"));

    FakeClock clock;

private:
    devserver::DevServerOptions m_options;
    std::unique_ptr<devserver::DevServer> m_server;
    QNetworkAccessManager m_network;
    QString m_error;
};

// A valid X25519 public key text (32 bytes, standard base64).
QString randomPublicKey();

}
