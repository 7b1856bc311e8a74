#pragma once
#include <QString>
#include <functional>

namespace velmora {

// Where a sharing component writes its lines (the connection log); empty for the
// components of the start-up and exit steps, which write nothing.
using SharingLogSink = std::function<void(const QString& line)>;

}
