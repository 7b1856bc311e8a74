#pragma once
#include <QString>

namespace velmora {
class SettingsStore;

// The device's fingerprint: 32 lowercase hexadecimal digits from the system's secure
// random source, made once and kept under device.fingerprint.
QString deviceFingerprint(SettingsStore& store);
}
