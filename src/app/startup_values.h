#pragma once
#include "api/records/game.h"

#include <QList>
#include <QString>
#include <optional>

namespace velmora {
class SettingsStore;
class TokenVault;

// What start-up reads before the first frame and hands to the root.
struct StartupValues
{
    std::optional<QString> phone;
    std::optional<QString> token;
    QList<Game> games; // the games cache; empty when absent or unreadable
    std::optional<QString> gameId;
    std::optional<QString> exitNode;
    std::optional<QString> viaNode;
    QString fingerprint;
    QString backendUrl; // checked by main before anything else
};

// Steps 3 to 7 of start-up, in their order; never throws (store failures read as none).
StartupValues readStartupValues(SettingsStore& store, TokenVault& vault);

}
