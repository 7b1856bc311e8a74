#pragma once
#include <QByteArray>
#include <QString>

namespace velmora::devserver {

// Tokens, codes and ids from the system's secure random source (libsodium).
namespace secureRandom {
QByteArray bytes(int count);
// Unpadded base64url of `count` random bytes: session tokens, media access tokens.
QString token(int count = 32);
// A text of `count` decimal digits: one-time codes.
QString digits(int count);
// A number from 0 to bound - 1.
quint32 below(quint32 bound);
// A number from 0.0 up to (not including) 1.0.
double unit();
}

}
