#pragma once
#include "api/api_client.h"
#include "api/records/game.h"

#include <QCoroTask>
#include <QList>

namespace velmora {
class SettingsStore;

// The games catalogue of one login, backed by the games cache.
class GamesApi
{
public:
    GamesApi(QString token, QString baseUrl, SettingsStore& store,
             std::optional<std::chrono::milliseconds> timeout = std::nullopt);

    // The catalogue, written to the cache; on any failure the cached list (maybe empty).
    QCoro::Task<QList<Game>> fetchGames();

    void close() { m_client.close(); }
    ApiClient& client() { return m_client; }

private:
    ApiClient m_client;
    SettingsStore& m_store;
};

}
