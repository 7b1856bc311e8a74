/*
 * Keeps a UTF-8 copy of the message so that what() can return a lasting pointer.
 */
#include "sharing/sharing_error.h"

namespace velmora {

SharingError::SharingError(QString text)
    : message(std::move(text))
    , m_what(message.toUtf8())
{
}

const char* SharingError::what() const noexcept
{
    return m_what.constData();
}

}
