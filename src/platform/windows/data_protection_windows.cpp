// User data protection with crypt32: the blob headers and the input and entropy buffers
// come from one arena released when the call ends, the output is copied out and given
// back with LocalFree.
#include "platform/data_protection.h"

#include <windows.h>
#include <dpapi.h>

#include <cstring>
#include <memory>
#include <vector>

namespace velmora::platform {

namespace {

// Every native allocation of one protection call; freed on every path.
class Arena
{
public:
    void* allocate(size_t size)
    {
        m_blocks.emplace_back(new unsigned char[size == 0 ? 1 : size]());
        return m_blocks.back().get();
    }
private:
    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
};

DATA_BLOB* makeBlob(Arena& arena, const QByteArray& bytes)
{
    auto* blob = static_cast<DATA_BLOB*>(arena.allocate(sizeof(DATA_BLOB)));
    // An empty input still gets a one-byte buffer, with a length of 0.
    auto* buffer = static_cast<BYTE*>(arena.allocate(static_cast<size_t>(bytes.size())));
    if (!bytes.isEmpty())
        std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
    blob->pbData = buffer;
    blob->cbData = static_cast<DWORD>(bytes.size());
    return blob;
}

QByteArray takeOutput(DATA_BLOB& output)
{
    QByteArray bytes(reinterpret_cast<const char*>(output.pbData), static_cast<qsizetype>(output.cbData));
    LocalFree(output.pbData);
    return bytes;
}

class WindowsDataProtection : public DataProtection
{
public:
    QByteArray seal(const QByteArray& plain, const QByteArray& entropy) override
    {
        Arena arena;
        DATA_BLOB* input = makeBlob(arena, plain);
        DATA_BLOB* optional = makeBlob(arena, entropy);
        auto* output = static_cast<DATA_BLOB*>(arena.allocate(sizeof(DATA_BLOB)));
        if (!CryptProtectData(input, nullptr, optional, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, output))
            throw DataProtectionError(GetLastError());
        return takeOutput(*output);
    }

    QByteArray open(const QByteArray& sealed, const QByteArray& entropy) override
    {
        Arena arena;
        DATA_BLOB* input = makeBlob(arena, sealed);
        DATA_BLOB* optional = makeBlob(arena, entropy);
        auto* output = static_cast<DATA_BLOB*>(arena.allocate(sizeof(DATA_BLOB)));
        if (!CryptUnprotectData(input, nullptr, optional, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, output))
            throw DataProtectionError(GetLastError());
        return takeOutput(*output);
    }
};

}

std::unique_ptr<DataProtection> createDataProtection()
{
    return std::make_unique<WindowsDataProtection>();
}

}
