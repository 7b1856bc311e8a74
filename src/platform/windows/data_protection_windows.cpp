/*
 * Implements DataProtection on Windows. Bytes are copied between QByteArray and the helper's Bytes
 * type, and the helper's per-user protect and unprotect calls are made with the caller's entropy.
 */
#include "platform/data_protection.h"

#include "platform/windows/win32_data_protection.h"

namespace velmora::platform {

namespace {

// Copies each byte into the helper's container.
win32::Bytes bytesOf(const QByteArray& bytes)
{
    return win32::Bytes(bytes.begin(), bytes.end());
}

// Copies the helper's bytes back; the size is cast to qsizetype.
QByteArray toQByteArray(const win32::Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

class WindowsDataProtection : public DataProtection
{
public:
    QByteArray seal(const QByteArray& plain, const QByteArray& entropy) override
    {
        return toQByteArray(win32::protectForUser(bytesOf(plain), bytesOf(entropy)));
    }

    QByteArray open(const QByteArray& sealed, const QByteArray& entropy) override
    {
        return toQByteArray(win32::unprotectForUser(bytesOf(sealed), bytesOf(entropy)));
    }
};

}

std::unique_ptr<DataProtection> createDataProtection()
{
    return std::make_unique<WindowsDataProtection>();
}

}
