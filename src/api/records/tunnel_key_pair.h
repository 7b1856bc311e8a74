#pragma once
#include <QString>

namespace velmora {

// One connect attempt's X25519 keys, standard base64 with padding. Never stored on disk.
struct TunnelKeyPair
{
    QString privateKey; // written into the configuration file only
    QString publicKey;  // sent in the lease request

    bool operator==(const TunnelKeyPair&) const = default;
};

}
