#pragma once
#include "api/api_area.h"
#include "api/ordered_json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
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
    // For a call whose effect outlives a give-up (a lease granted all the same): the answer
    // that still arrives within `lateWait` after the time-out is handed here, while the
    // caller has already been told the call went unanswered. None: dropped at the time-out.
    std::function<void(QJsonObject answer)> onLateAnswer;
    std::chrono::milliseconds lateWait = std::chrono::minutes(2);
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
    struct Reply;
    static QCoro::Task<> awaitLateAnswer(std::shared_ptr<Reply> reply, std::shared_ptr<Pool> pool, ApiArea area,
                                         std::function<void(QJsonObject)> onAnswer, std::chrono::milliseconds wait);
    ApiArea m_area;
    std::optional<QString> m_token;
    QString m_baseUrl;
    std::chrono::milliseconds m_timeout;
    std::shared_ptr<Pool> m_pool; // shared with the calls in flight, so it outlives them
};

}
