#pragma once
#include "connection/tunnel_failure.h"

#include <QByteArray>
#include <QString>
#include <exception>

namespace velmora {

// A connect attempt that failed, with the Persian message for the user.
class TunnelError : public std::exception
{
public:
    TunnelError(TunnelFailure kind, QString message);

    TunnelFailure kind;
    QString message;

    const char* what() const noexcept override;

private:
    QByteArray m_what;
};

}
