#pragma once
#include <QString>
#include <functional>

namespace velmora {

// Opens a link from the backend in the system's browser. Only http and https links are
// handed on: another scheme (file:, a registered program's protocol) would let a link
// start something on this computer. False when refused or when the system fails.
bool openExternalLink(const QString& url);

using LinkOpener = std::function<bool(const QString&)>;

}
