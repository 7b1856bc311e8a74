#pragma once
#include <QString>

namespace velmora::platform {

// The per-user application support folder ("Velmora" under the platform's data folder).
// VELMORA_DATA_DIR replaces it, so tests and parallel runs never share state.
QString applicationSupportFolder();

}
