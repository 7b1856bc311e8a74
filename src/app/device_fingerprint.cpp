/*
 * Returns the stored fingerprint when there is one. Otherwise it draws 32 digits, each indexing
 * the table with bounded(16), then stores and returns them, so later calls reuse the same text.
 */
#include "app/device_fingerprint.h"

#include "app/settings_store.h"

#include <QRandomGenerator>

namespace velmora {

QString deviceFingerprint(SettingsStore& store)
{
    if (auto stored = store.readText(SettingsStore::kFingerprint))
        return *stored;
    static const char digits[] = "0123456789abcdef";
    QString fingerprint;
    fingerprint.reserve(32);
    auto* random = QRandomGenerator::system(); // the operating system's secure source
    for (int i = 0; i < 32; ++i)
        fingerprint.append(QLatin1Char(digits[random->bounded(16)]));
    store.writeText(SettingsStore::kFingerprint, fingerprint);
    return fingerprint;
}

}
