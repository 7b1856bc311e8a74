#pragma once
#include "api/records/tunnel_key_pair.h"

#include <QCoroTask>
#include <QString>

namespace velmora {

// A fresh X25519 key pair from 32 bytes of the secure random source.
TunnelKeyPair makeTunnelKeyPair();
QCoro::Task<TunnelKeyPair> generateKeyPair();

// A random version-4 UUID in lower-case hexadecimal, 8-4-4-4-12.
QString newConnectionId();

}
