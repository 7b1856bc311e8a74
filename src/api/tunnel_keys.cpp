/*
 * Makes X25519 key pairs and random connection ids with libsodium, initialising the library before
 * each use. Keys come back as base64 text, and ids as lower-case UUID text.
 */
#include "api/tunnel_keys.h"

#include <QByteArray>
#include <sodium.h>
#include <stdexcept>

namespace velmora {

namespace {
void ensureSodium()
{
    // sodium_init returns 1 when it is already initialised, so repeated calls are harmless. Only a
    // negative result is an error.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

QString hex(const unsigned char* bytes, size_t count)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(count)).toHex());
}
}

TunnelKeyPair makeTunnelKeyPair()
{
    ensureSodium();
    unsigned char secret[crypto_scalarmult_SCALARBYTES];
    unsigned char pub[crypto_scalarmult_BYTES];
    randombytes_buf(secret, sizeof secret);
    // Clamped as WireGuard keys are, so the file holds the canonical private key.
    secret[0] &= 248;
    secret[31] &= 127;
    secret[31] |= 64;
    // If derivation fails, the secret is wiped before the throw, so no key bytes stay on the
    // stack.
    if (crypto_scalarmult_base(pub, secret) != 0) {
        sodium_memzero(secret, sizeof secret);
        throw std::runtime_error("X25519 key generation failed");
    }
    TunnelKeyPair pair;
    pair.privateKey = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(secret), sizeof secret).toBase64());
    pair.publicKey = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(pub), sizeof pub).toBase64());
    // The stack copy is zeroed once it has been encoded; the base64 text in the pair still holds
    // the key.
    sodium_memzero(secret, sizeof secret);
    return pair;
}

QCoro::Task<TunnelKeyPair> generateKeyPair()
{
    // Runs synchronously; the returned task is already finished.
    co_return makeTunnelKeyPair();
}

QString newConnectionId()
{
    ensureSodium();
    unsigned char first[4];
    unsigned char second[2];
    unsigned char fifth[6];
    randombytes_buf(first, sizeof first);
    randombytes_buf(second, sizeof second);
    randombytes_buf(fifth, sizeof fifth);
    // 0x4000 plus 0 to 4095 is at most 0x4FFF, so this group always starts with the version digit
    // 4.
    const uint32_t third = 0x4000 + randombytes_uniform(4096);
    // 0x8000 plus 0 to 16383 spans 0x8000 to 0xBFFF, so the group starts with 8, 9, a or b.
    const uint32_t fourth = 0x8000 + randombytes_uniform(16384);
    // arg pads each group to four lower-case hex digits. hex turns 4 bytes into 8 digits and 6
    // bytes into 12.
    return hex(first, sizeof first) + QLatin1Char('-') + hex(second, sizeof second) + QLatin1Char('-')
        + QStringLiteral("%1").arg(third, 4, 16, QLatin1Char('0')) + QLatin1Char('-')
        + QStringLiteral("%1").arg(fourth, 4, 16, QLatin1Char('0')) + QLatin1Char('-') + hex(fifth, sizeof fifth);
}

}
