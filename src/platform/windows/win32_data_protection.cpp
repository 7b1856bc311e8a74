// The input and entropy blobs point into vectors owned by the call; the output is copied
// out and given back with LocalFree.
#include "platform/windows/win32_data_protection.h"

#include <windows.h>
#include <dpapi.h>

namespace velmora::platform::win32 {

namespace {

// An empty input still points at one byte, with a length of 0.
DATA_BLOB blobOf(Bytes& buffer, const Bytes& bytes)
{
    buffer = bytes.empty() ? Bytes(1, 0) : bytes;
    return DATA_BLOB{DWORD(bytes.size()), buffer.data()};
}

Bytes takeOutput(DATA_BLOB& output)
{
    Bytes bytes(output.pbData, output.pbData + output.cbData);
    LocalFree(output.pbData);
    return bytes;
}

}

Bytes protectForUser(const Bytes& plain, const Bytes& entropy)
{
    Bytes inputBuffer;
    Bytes entropyBuffer;
    DATA_BLOB input = blobOf(inputBuffer, plain);
    DATA_BLOB optional = blobOf(entropyBuffer, entropy);
    DATA_BLOB output{};
    if (!CryptProtectData(&input, nullptr, &optional, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output))
        throw DataProtectionError(GetLastError());
    return takeOutput(output);
}

Bytes unprotectForUser(const Bytes& sealed, const Bytes& entropy)
{
    Bytes inputBuffer;
    Bytes entropyBuffer;
    DATA_BLOB input = blobOf(inputBuffer, sealed);
    DATA_BLOB optional = blobOf(entropyBuffer, entropy);
    DATA_BLOB output{};
    if (!CryptUnprotectData(&input, nullptr, &optional, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &output))
        throw DataProtectionError(GetLastError());
    return takeOutput(output);
}

}
