#pragma once
#include "platform/data_protection_error.h"

#include <QByteArray>
#include <memory>

namespace velmora::platform {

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
