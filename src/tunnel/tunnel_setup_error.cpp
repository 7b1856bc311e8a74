/*
 * Keeps a UTF-8 copy of the message, so what() returns a pointer valid for the exception's
 * lifetime.
 */
#include "tunnel/tunnel_setup_error.h"

namespace velmora {

TunnelSetupError::TunnelSetupError(TunnelSetupFailure kind, QString message)
    : kind(kind), message(std::move(message)), m_what(this->message.toUtf8())
{
}

const char* TunnelSetupError::what() const noexcept
{
    return m_what.constData();
}

}
