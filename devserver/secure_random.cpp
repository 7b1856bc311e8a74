/*
 * Thin wrappers over libsodium's random functions. Each one that calls libsodium directly runs
 * ensureInit first; its function-local static makes sodium_init run only on the first call. token
 * reaches libsodium through bytes.
 */
#include "secure_random.h"

#include <sodium.h>

namespace velmora::devserver::secureRandom {

namespace {
void ensureInit()
{
    static const bool ready = sodium_init() >= 0;
    Q_UNUSED(ready);
}
}

QByteArray bytes(int count)
{
    ensureInit();
    QByteArray out(count, Qt::Uninitialized);
    randombytes_buf(out.data(), static_cast<size_t>(count));
    return out;
}

QString token(int count)
{
    return QString::fromLatin1(bytes(count).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString digits(int count)
{
    ensureInit();
    QString out;
    for (int i = 0; i < count; ++i)
        out.append(QChar(u'0' + static_cast<char16_t>(randombytes_uniform(10))));
    return out;
}

quint32 below(quint32 bound)
{
    ensureInit();
    return bound == 0 ? 0 : randombytes_uniform(bound);
}

double unit()
{
    ensureInit();
    // Dividing a 32-bit value by 2^32 gives at most (2^32 - 1) / 2^32, so 1.0 is never reached.
    return randombytes_random() / 4294967296.0;
}

}
