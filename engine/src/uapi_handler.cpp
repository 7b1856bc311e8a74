/*
 * Answers the control protocol for a client's single peer from the configuration's values and a
 * growing list of AllowedIPs. answer splits off the operation line; get renders the stored peer,
 * and set parses the body, keeps only entries not yet known, hands them to the apply callback and
 * records them only once it accepts. A refusal replies with an errno and changes nothing.
 */
#include "uapi_handler.h"

#include "engine_log.h"

#include <algorithm>
#include <cerrno>

namespace velmora::engine {

namespace {
// Every reply ends in "errno=N" and the empty line that closes a protocol message.
std::string reply(int error) { return "errno=" + std::to_string(error) + "\n\n"; }
}

UapiHandler::UapiHandler(const EngineConfig& config, Apply apply)
    : m_apply(std::move(apply))
    , m_peerKey(config.peerPublicKey)
    , m_endpoint(config.endpointHost + ':' + std::to_string(config.endpointPort))
    , m_keepalive(config.persistentKeepalive)
    , m_allowed(config.allowed)
{
}

std::string UapiHandler::answer(std::string_view request)
{
    const size_t end = request.find('\n');
    const std::string_view operation = request.substr(0, end);
    const std::string_view body = end == std::string_view::npos ? std::string_view() : request.substr(end + 1);
    // get=1 may be followed only by what trimmed removes; anything more is EINVAL.
    if (operation == "get=1")
        return trimmed(body).empty() ? get() : reply(EINVAL);
    if (operation == "set=1")
        return set(body);
    // The logged operation is cut to at most 40 bytes.
    engineLog("control: unknown request \"%.*s\"", int(std::min<size_t>(operation.size(), 40)), operation.data());
    return reply(EINVAL);
}

std::string UapiHandler::get() const
{
    std::string text = "public_key=" + keyToHex(m_peerKey) + "\n";
    text += "endpoint=" + m_endpoint + "\n";
    text += "persistent_keepalive_interval=" + std::to_string(m_keepalive) + "\n";
    for (const AllowedEntry& entry : m_allowed)
        text += "allowed_ip=" + entry.text() + "\n";
    return text + reply(0);
}

std::string UapiHandler::set(std::string_view body)
{
    // inPeer turns on only after a public_key line naming the configured peer, so allowed_ip or
    // replace_allowed_ips before it fall to the refusal branch.
    bool inPeer = false;
    std::vector<AllowedEntry> added;
    while (!body.empty()) {
        const size_t end = body.find('\n');
        const std::string_view line = body.substr(0, end);
        body = end == std::string_view::npos ? std::string_view() : body.substr(end + 1);
        // An empty line ends the message; anything after it is ignored.
        if (line.empty())
            break;
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0) {
            engineLog("control: set line without a key");
            return reply(EINVAL);
        }
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        if (key == "public_key") {
            const auto peer = keyFromHex(value);
            // A key that fails to parse counts as an unknown peer and gets ENOENT, like a
            // different key.
            inPeer = peer && *peer == m_peerKey;
            if (!inPeer) {
                engineLog("control: set names an unknown peer");
                return reply(ENOENT);
            }
        } else if (key == "allowed_ip" && inPeer) {
            const auto entry = parseAllowedEntry(value);
            if (!entry) {
                engineLog("control: refused allowed_ip \"%.*s\"", int(std::min<size_t>(value.size(), 40)), value.data());
                return reply(EINVAL);
            }
            added.push_back(*entry);
        } else if (key == "replace_allowed_ips" && inPeer && value == "false") {
            // Adding is what this engine does anyway.
        } else {
            engineLog("control: set key \"%.*s\" is not served", int(std::min<size_t>(key.size(), 40)), key.data());
            return reply(EINVAL);
        }
    }
    std::vector<AllowedEntry> fresh;
    for (const AllowedEntry& entry : added)
        if (std::find(m_allowed.begin(), m_allowed.end(), entry) == m_allowed.end()
            && std::find(fresh.begin(), fresh.end(), entry) == fresh.end())
            fresh.push_back(entry);
    // A set that adds nothing new succeeds without calling apply.
    if (fresh.empty())
        return reply(0);
    if (m_apply) {
        if (const int refused = m_apply(m_peerKey, fresh); refused != 0) {
            engineLog("control: the tunnel refused %zu AllowedIPs entries (errno %d)", fresh.size(), refused);
            return reply(refused);
        }
    }
    // Reached only after apply accepted, so a refused batch leaves the list as it was.
    m_allowed.insert(m_allowed.end(), fresh.begin(), fresh.end());
    engineLog("control: %zu AllowedIPs entries added, %zu in all", fresh.size(), m_allowed.size());
    return reply(0);
}

}
