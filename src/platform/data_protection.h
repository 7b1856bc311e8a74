#pragma once
#include <QByteArray>
#include <memory>
#include <stdexcept>
#include <string>

namespace velmora::platform {

// A failed protection call, with the system's own error code.
class DataProtectionError : public std::runtime_error
{
public:
    explicit DataProtectionError(unsigned long code)
        : std::runtime_error("data protection failed: " + std::to_string(code)), m_code(code) {}
    unsigned long code() const { return m_code; }
private:
    unsigned long m_code;
};

// Seals bytes so that only the current user of this machine can open them again; the
// entropy must be the same for sealing and opening.
class DataProtection
{
public:
    virtual ~DataProtection() = default;
    virtual QByteArray seal(const QByteArray& plain, const QByteArray& entropy) = 0;
    virtual QByteArray open(const QByteArray& sealed, const QByteArray& entropy) = 0;
};

// The implementation of this operating system.
std::unique_ptr<DataProtection> createDataProtection();

}
