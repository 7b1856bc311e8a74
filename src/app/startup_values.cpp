#include "app/startup_values.h"

#include "app/device_fingerprint.h"
#include "app/settings_store.h"

namespace velmora {

StartupValues readStartupValues(SettingsStore& store)
{
    StartupValues values;
    values.phone = store.readText(SettingsStore::kPhone);
    // The sealed token and the games cache are read here once their owners exist.
    values.gameId = store.readText(SettingsStore::kGameId);
    values.exitNode = store.readText(SettingsStore::kExitNode);
    values.viaNode = store.readText(SettingsStore::kViaNode);
    values.fingerprint = deviceFingerprint(store);
    return values;
}

}
