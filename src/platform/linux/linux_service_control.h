#pragma once
#include "platform/service_control.h"

#include <chrono>

namespace velmora::platform {

// The engine's host as a detached process in its own session, remembered by a pid file
// ("<run folder>/velmora/velmora.pid"); its standard error goes to velmora.log beside it.
// A pid file whose process is gone, or is not an engine host, is simply removed.
class LinuxServiceControl : public ServiceControl
{
public:
    explicit LinuxServiceControl(QString folder, std::chrono::milliseconds stopLimit = std::chrono::seconds(10));

    std::optional<ServiceControlError> createAndStart(const QString& commandLine) override;
    void stopAndDelete() override;
    bool isRunning() override;

    QString pidFilePath() const;
    QString logFilePath() const;

private:
    qint64 recordedHost() const;

    QString m_folder;
    std::chrono::milliseconds m_stopLimit;
};

}
