/*
 * Declares the error that the tunnel bring-up throws. It carries a failure kind that callers can
 * branch on and a message for the user, and EnumNames gives each kind its name as text.
 */
#pragma once
#include "api/enum_names.h"

#include <QByteArray>
#include <QString>
#include <exception>

namespace velmora {

enum class TunnelSetupFailure { engineMissing, notElevated, engineTampered, failed };

template <>
struct EnumNames<TunnelSetupFailure>
{
    // One row per enumerator; a new kind needs a row here to be named.
    static constexpr std::array table{
        std::pair{TunnelSetupFailure::engineMissing, "engineMissing"},
        std::pair{TunnelSetupFailure::notElevated, "notElevated"},
        std::pair{TunnelSetupFailure::engineTampered, "engineTampered"},
        std::pair{TunnelSetupFailure::failed, "failed"},
    };
};

// Why the tunnel could not be brought up, with the Persian message for the user.
class TunnelSetupError : public std::exception
{
public:
    TunnelSetupError(TunnelSetupFailure kind, QString message);

    TunnelSetupFailure kind;
    QString message;

    const char* what() const noexcept override;

private:
    // Declared after message, so it is built from a message that is already set.
    QByteArray m_what;
};

}
