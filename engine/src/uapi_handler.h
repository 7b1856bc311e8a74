#pragma once
#include "engine_config.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::engine {

// The user-space control protocol for the one peer: "get=1" lists it, "set=1" adds
// AllowedIPs entries to it. Entries are only ever added, so a set that asks to replace
// them is refused whole, as is any set with an unknown key or a bad value.
class UapiHandler
{
public:
    // Carries entries a set adds to the real peer; answers 0 or the errno to reply with, in
    // which case nothing is recorded.
    using Apply = std::function<int(const Key& peer, const std::vector<AllowedEntry>& added)>;

    explicit UapiHandler(const EngineConfig& config, Apply apply = {});

    // One complete request (through its empty line) → the reply, ending in an empty line.
    std::string answer(std::string_view request);

    const std::vector<AllowedEntry>& allowed() const { return m_allowed; }

private:
    std::string get() const;
    std::string set(std::string_view body);

    Apply m_apply;
    Key m_peerKey;
    std::string m_endpoint;
    int m_keepalive;
    std::vector<AllowedEntry> m_allowed;
};

}
