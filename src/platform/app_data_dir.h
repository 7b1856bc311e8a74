#pragma once
#include <QString>

namespace velmora::platform {

// The per-user application support folder ("Velmora" under the platform's data folder).
// VELMORA_DATA_DIR replaces it, so tests and parallel runs never share state. Empty when
// the platform names none (Windows with APPDATA unset): callers then keep nothing on disk
// rather than write to the drive's root.
QString applicationSupportFolder();

}
