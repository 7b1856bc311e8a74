/*
 * Supplies a fixed client config as text for the engine tests; only the endpoint and AllowedIPs
 * vary. Tests edit it by exact line text and expect errors naming its line numbers, so its spacing
 * and order are part of what they check.
 */
#pragma once
#include <string>

namespace velmora::engine::test {

// A configuration as the client writes it, with the endpoint and AllowedIPs to vary.
inline std::string sampleConfig(const std::string& endpoint = "127.0.0.1:40001",
                                const std::string& allowed = "34.1.2.0/24, udp:5.6.7.0/24, 9.9.9.9/32")
{
    return "[Interface]\n"
           "PrivateKey = yAup8SN+mJEFao15oed8vzBId+xv2aVTQvLJtJ7mBbs=\n"
           "Address    = 10.66.0.2/24\n"
           "DNS        = 127.0.0.1\n"
           "MTU        = 1280\n"
           "Jc   = 4\n"
           "Jmin = 40\n"
           "Jmax = 70\n"
           "S1   = 15\n"
           "S2   = 25\n"
           "S3   = 0\n"
           "S4   = 0\n"
           "H1   = 100-200\n"
           "H2   = 300-300\n"
           "H3   = 400-500\n"
           "H4   = 600-700\n"
           "I1   = <b 0xc0ffee><r 16>\n"
           "\n"
           "[Peer]\n"
           "PublicKey  = xTIBA5rboUvnH4htodjb6e697QjLERt1NAB4mZqp8Dg=\n"
           "Endpoint   = " + endpoint + "\n"
           "AllowedIPs = " + allowed + "\n"
           "PersistentKeepalive = 25\n";
}

// The peer key above in hexadecimal.
inline const char* samplePeerHex = "c53201039adba14be71f886da1d8dbe9eebded08cb111b75340078999aa9f038";

}
