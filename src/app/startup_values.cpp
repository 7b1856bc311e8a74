#include "app/startup_values.h"

#include "app/device_fingerprint.h"
#include "app/settings_store.h"
#include "app/token_vault.h"

namespace velmora {

StartupValues readStartupValues(SettingsStore& store, TokenVault& vault)
{
    StartupValues values;
    values.phone = store.readText(SettingsStore::kPhone);
    values.token = vault.readToken();
    // A token that could not be opened clears the whole session: back to the login screen.
    if (!values.token && !store.readText(SettingsStore::kPhone))
        values.phone.reset();
    values.games = store.readGamesCache();
    values.gameId = store.readText(SettingsStore::kGameId);
    values.exitNode = store.readText(SettingsStore::kExitNode);
    values.viaNode = store.readText(SettingsStore::kViaNode);
    values.fingerprint = deviceFingerprint(store);
    return values;
}

}
