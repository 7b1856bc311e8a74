#pragma once
#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <chrono>
#include <functional>
#include <optional>

namespace velmora {

// Tries a route without bringing a tunnel up, through the engine library's interface-less
// probe export. Whether the installed engine offers it is found out once per probe object.
class EngineProbe : public QObject
{
    Q_OBJECT
public:
    static constexpr char kExport[] = "VelmoraEngineProbe";
    static constexpr uint32_t kAttempts = 3;

    using FileCheck = std::function<QCoro::Task<>()>;

    // Defaults: the engine library beside the executable, checked with verifyEngineFiles.
    explicit EngineProbe(QString libraryPath = {}, FileCheck fileCheck = {}, QObject* parent = nullptr);

    QCoro::Task<bool> isAvailable();
    // The round trip to `target` through the tunnel the configuration describes, in
    // milliseconds, or none. Throws std::logic_error when the probe is not available.
    QCoro::Task<std::optional<int>> measure(QString configText, QString target, std::chrono::milliseconds limit);

private:
    QCoro::Task<bool> findOut();

    QString m_libraryPath;
    FileCheck m_fileCheck;
    std::optional<bool> m_available;
    std::optional<QFuture<bool>> m_pending;
};

}
