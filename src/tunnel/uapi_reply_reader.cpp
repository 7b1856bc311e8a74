#include "tunnel/uapi_reply_reader.h"

namespace velmora {

UapiReplyReader::State UapiReplyReader::append(const QByteArray& chunk)
{
    if (m_state != State::incomplete)
        return m_state;
    const qsizetype searchFrom = qMax<qsizetype>(0, m_bytes.size() - 1);
    m_bytes += chunk;
    const qsizetype end = m_bytes.indexOf("\n\n", searchFrom);
    if (end >= 0) {
        m_bytes.truncate(end + 2);
        m_state = State::complete;
    } else if (m_bytes.size() > kMaxBytes) {
        m_state = State::tooLong;
    }
    return m_state;
}

QString UapiReplyReader::reply() const
{
    return QString::fromUtf8(m_bytes);
}

}
