#pragma once
#include "platform/data_protection.h"

#include <QString>

namespace velmora::platform {

// XChaCha20-Poly1305 under a 32-byte key kept for this user in a 0600 file in the
// application support folder; the entropy is the associated data. Sealed form:
// nonce (24 bytes) followed by the ciphertext with its tag.
class SodiumDataProtection : public DataProtection
{
public:
    explicit SodiumDataProtection(QString keyPath);
    QByteArray seal(const QByteArray& plain, const QByteArray& entropy) override;
    QByteArray open(const QByteArray& sealed, const QByteArray& entropy) override;

private:
    QByteArray loadKey(bool create);
    QString m_keyPath;
};

}
