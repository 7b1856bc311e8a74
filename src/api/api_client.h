#pragma once
#include "api/api_area.h"
#include "api/ordered_json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

// One call to the backend.
struct ApiRequest
{
    QByteArray method = "GET";
    QString path;          // after base + "/api/app", query included
    bool fullPath = false; // the path already starts with "/api/app"
    std::optional<QByteArray> body;
    QByteArray contentType = "application/json; charset=utf-8";
    std::optional<QString> token; // a token for this call only (the account area's)
    std::optional<std::chrono::milliseconds> timeout;
    std::optional<qint64> answerLimit; // bytes; the area's limit when none
};

// The transport of every backend call: one area's profile, its token, the base URL and
// its own connection pool. Calls may overlap; close() ends the ones in flight.
class ApiClient
{
public:
    ApiClient(ApiArea area, std::optional<QString> token, QString baseUrl,
              std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    ~ApiClient();
    ApiClient(const ApiClient&) = delete;
    ApiClient& operator=(const ApiClient&) = delete;

    QCoro::Task<QJsonObject> get(QString path);
    QCoro::Task<QJsonObject> post(QString path, OrderedJson body);
    // None only for the support area's 204.
    QCoro::Task<std::optional<QJsonObject>> send(ApiRequest request);

    // Ends the calls in flight (they fail as without an answer); the client is not used again.
    void close();

    ApiArea area() const { return m_area; }
    const QString& baseUrl() const { return m_baseUrl; }
    QUrl urlFor(const QString& path, bool fullPath = false) const;

private:
    struct Pool;
    ApiArea m_area;
    std::optional<QString> m_token;
    QString m_baseUrl;
    std::chrono::milliseconds m_timeout;
    std::shared_ptr<Pool> m_pool; // shared with the calls in flight, so it outlives them
};

}
