#include "api/games_api.h"

#include "api/json_readers.h"
#include "app/settings_store.h"
#include "app/log_line.h"
#include "app/task_group.h"

namespace velmora {

GamesApi::GamesApi(QString token, QString baseUrl, SettingsStore& store,
                   std::optional<std::chrono::milliseconds> timeout)
    : m_client(ApiArea::games, std::move(token), std::move(baseUrl), timeout), m_store(store)
{
}

QCoro::Task<QList<Game>> GamesApi::fetchGames()
{
    // The store lives for the whole process; it is safe to reach after the await.
    SettingsStore& store = m_store;
    ApiRequest request;
    request.path = QStringLiteral("/api/app/games");
    request.fullPath = true;
    std::optional<QList<Game>> games;
    QString failure;
    try {
        const auto answer = co_await m_client.send(std::move(request));
        games = json::recordList<Game>(answer.value_or(QJsonObject()), QStringLiteral("items"));
    } catch (...) {
        failure = currentExceptionText();
    }
    if (!games) {
        logLine(lcApi(), QStringLiteral("فهرست بازیها از سرور نیامد: ") + failure);
        co_return store.readGamesCache();
    }
    // An empty list says nothing about the games: the cached ones stay for the next start.
    if (!games->isEmpty())
        store.writeGamesCache(*games);
    co_return *games;
}

}
