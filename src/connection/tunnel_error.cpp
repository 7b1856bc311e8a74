/*
 * Keeps the message's UTF-8 bytes in a member, so what() returns a pointer that lives as long as
 * the error.
 */
#include "connection/tunnel_error.h"

namespace velmora {

TunnelError::TunnelError(TunnelFailure kind, QString message)
    : kind(kind)
    , message(std::move(message))
    , m_what(this->message.toUtf8())
{
}

const char* TunnelError::what() const noexcept
{
    return m_what.constData();
}

}
