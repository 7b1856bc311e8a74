/*
 * Gathers a reply chunk by chunk until its empty line, or gives up once it grows past kMaxBytes.
 */
#include "tunnel/uapi_reply_reader.h"

namespace velmora {

UapiReplyReader::State UapiReplyReader::append(std::string_view chunk)
{
    if (m_state != State::incomplete)
        return m_state;
    // Backs up one byte so that a line feed ending the last chunk pairs with one starting this
    // chunk.
    const std::size_t searchFrom = m_bytes.empty() ? 0 : m_bytes.size() - 1;
    m_bytes += chunk;
    const std::size_t end = m_bytes.find("\n\n", searchFrom);
    if (end != std::string::npos) {
        m_bytes.resize(end + 2);
        m_state = State::complete;
    } else if (m_bytes.size() > kMaxBytes) {
        m_state = State::tooLong;
    }
    return m_state;
}

}
