/*
 * Adapts the Win32 service functions to the platform's ServiceControl: Qt strings become wide
 * strings, and ServiceFailure becomes ServiceControlError.
 */
#include "platform/windows/windows_service_control.h"

#include "platform/windows/win32_service_control.h"

namespace velmora::platform {

std::shared_ptr<ServiceControl> makeServiceControl()
{
    return std::make_shared<WindowsServiceControl>();
}

std::optional<ServiceControlError> WindowsServiceControl::createAndStart(const QString& commandLine)
{
    const auto failure = win32::createAndStartService(commandLine.toStdWString());
    if (!failure)
        return std::nullopt;
    // The system's unsigned code is widened to qint64, so it keeps its value.
    return ServiceControlError{QString::fromStdString(failure->message), qint64(failure->code)};
}

void WindowsServiceControl::stopAndDelete()
{
    win32::stopAndDeleteService();
}

}

namespace velmora::platform {

bool WindowsServiceControl::isRunning()
{
    return win32::serviceIsRunning();
}

}
