#pragma once
// User data protection (crypt32) over plain byte vectors; failures raise
// DataProtectionError with the system's code.
#include "platform/data_protection_error.h"

#include <vector>

namespace velmora::platform::win32 {

using Bytes = std::vector<unsigned char>;

Bytes protectForUser(const Bytes& plain, const Bytes& entropy);
Bytes unprotectForUser(const Bytes& sealed, const Bytes& entropy);

}
