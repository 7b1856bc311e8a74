#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace velmora {

// "console_routes.json" in the application support folder: the addresses the console
// resolved through the program's name server, with the local time each was last used, so
// the next sharing opens them at once. Keeps 7 days and at most the 256 newest entries.
// Failures go to the debug output only.
class ConsoleRouteJournal
{
public:
    static constexpr int kMaxEntries = 256;
    static constexpr qint64 kKeepSeconds = 7 * 24 * 3600;

    static ConsoleRouteJournal& instance();
    // A journal at the path (none: unavailable) reading the local time from `now`.
    explicit ConsoleRouteJournal(std::optional<QString> path, std::function<QDateTime()> now = {});

    // Sets every address to now; the writes run one after another in call order.
    void record(const QStringList& addresses);
    // The addresses of the last 7 days, newest first, at most 256.
    QStringList load() const;

private:
    QDateTime now() const;

    std::optional<QString> m_path;
    std::function<QDateTime()> m_now;
};

}
