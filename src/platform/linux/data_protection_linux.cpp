/*
 * Encrypts and decrypts small data with XChaCha20-Poly1305 under a per-user key kept in a file.
 * createDataProtection points the class at user.key in the application support folder, and the
 * constructor initialises libsodium. seal loads the key and creates it when it is missing or
 * damaged. open only loads an existing key and fails without one. Every failure is thrown as a
 * DataProtectionError carrying an errno code.
 */
#include "platform/linux/data_protection_linux.h"

#include "platform/app_data_dir.h"
#include "platform/atomic_file.h"
#include "platform/data_files.h"
#include "platform/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sodium.h>

namespace velmora::platform {

namespace {
// EBADMSG marks a damaged key or sealed bytes that do not authenticate.
constexpr unsigned long kBadMessage = EBADMSG;
}

std::unique_ptr<DataProtection> createDataProtection()
{
    return std::make_unique<SodiumDataProtection>(applicationSupportFolder() + QStringLiteral("/user.key"));
}

SodiumDataProtection::SodiumDataProtection(QString keyPath) : m_keyPath(std::move(keyPath))
{
    // A negative result from sodium_init means the library cannot be used, so construction fails
    // with ENOSYS.
    if (sodium_init() < 0)
        throw DataProtectionError(ENOSYS);
}

QByteArray SodiumDataProtection::loadKey(bool create)
{
    constexpr qsizetype kKeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;
    // One byte more than the key size is allowed. A 33-byte file then comes back with 33 bytes, a
    // larger one comes back tooLarge with no bytes, and neither passes as a 32-byte key.
    const DataFileRead read = readDataFile(m_keyPath, kKeySize + 1);
    if (read.outcome != DataFileRead::Outcome::missing) {
        if (read.outcome == DataFileRead::Outcome::failed)
            throw DataProtectionError(EIO, true);
        const QByteArray& key = read.bytes;
        if (key.size() == kKeySize)
            return key;
        // An empty or cut key is what an interrupted write leaves: it opens nothing, so it
        // is never used, and sealing replaces it.
        if (!create)
            throw DataProtectionError(kBadMessage);
    } else if (!create) {
        throw DataProtectionError(ENOENT);
    }
    QString error;
    // The key's folder is made private before any key is written into it.
    if (!makePrivateFolder(QFileInfo(m_keyPath).absolutePath(), error))
        throw DataProtectionError(EACCES);
    // The new random key is stored through writeFileAtomically and returned without being read
    // back.
    QByteArray key(kKeySize, Qt::Uninitialized);
    crypto_aead_xchacha20poly1305_ietf_keygen(reinterpret_cast<unsigned char*>(key.data()));
    if (!writeFileAtomically(m_keyPath, key, error))
        throw DataProtectionError(EIO);
    return key;
}

QByteArray SodiumDataProtection::seal(const QByteArray& plain, const QByteArray& entropy)
{
    const QByteArray key = loadKey(true);
    // Layout is a 24-byte nonce, the ciphertext and a 16-byte tag, so 10 plain bytes seal to 50.
    QByteArray sealed(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES,
                      Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
    // A fresh random nonce for every seal, stored in front of the ciphertext.
    randombytes_buf(nonce, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    unsigned long long written = 0;
    // entropy is the associated data: it is not stored, so open must be given the same bytes or
    // authentication fails.
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES, &written,
        reinterpret_cast<const unsigned char*>(plain.constData()), static_cast<unsigned long long>(plain.size()),
        reinterpret_cast<const unsigned char*>(entropy.constData()), static_cast<unsigned long long>(entropy.size()),
        nullptr, nonce, reinterpret_cast<const unsigned char*>(key.constData()));
    // written is the plain size plus the tag, so after the resize the buffer holds exactly nonce,
    // ciphertext and tag.
    sealed.resize(static_cast<qsizetype>(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + written));
    return sealed;
}

QByteArray SodiumDataProtection::open(const QByteArray& sealed, const QByteArray& entropy)
{
    // Anything shorter than nonce plus tag (40 bytes) cannot hold even an empty message.
    if (sealed.size() < qsizetype(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + crypto_aead_xchacha20poly1305_ietf_ABYTES))
        throw DataProtectionError(kBadMessage);
    // open never creates a key: a missing key throws ENOENT, and a wrong-sized one throws EBADMSG.
    const QByteArray key = loadKey(false);
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.constData());
    const auto* cipher = nonce + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    // cipherSize includes the tag. plain is allocated at that size and trimmed to plainSize, which
    // is 16 bytes less.
    const auto cipherSize = static_cast<unsigned long long>(sealed.size()) - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
    QByteArray plain(static_cast<qsizetype>(cipherSize), Qt::Uninitialized);
    unsigned long long plainSize = 0;
    // A wrong key, wrong entropy or altered bytes all fail here the same way.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            reinterpret_cast<unsigned char*>(plain.data()), &plainSize, nullptr, cipher, cipherSize,
            reinterpret_cast<const unsigned char*>(entropy.constData()), static_cast<unsigned long long>(entropy.size()),
            nonce, reinterpret_cast<const unsigned char*>(key.constData())) != 0)
        throw DataProtectionError(kBadMessage);
    plain.resize(static_cast<qsizetype>(plainSize));
    return plain;
}

}
