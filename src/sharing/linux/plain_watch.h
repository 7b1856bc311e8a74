#pragma once
#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

namespace velmora {

class LinuxIcsSharing;
class SharingValues;

// The process-wide watch of plain cable sharing on Linux, like direct's and WinNAT's:
// every 15 seconds a look at the console adapter; forwarding switched off is switched on
// again, and a gateway address or masquerading table gone is built again on the same
// record. Never two checks at once; stops itself at the first tick after plain cable
// sharing is no longer published.
class PlainWatch : public QObject
{
    Q_OBJECT
public:
    static PlainWatch& instance();
    explicit PlainWatch(SharingValues& values, std::chrono::milliseconds period = std::chrono::seconds(15),
                        QObject* parent = nullptr);

    // Cancels a running watch and starts one that checks with `component`.
    void start(std::shared_ptr<LinuxIcsSharing> component);
    void stop();
    bool running() const { return m_timer.isActive(); }

    // One tick, as the timer runs it.
    QCoro::Task<> tick();

private:
    SharingValues& m_values;
    QTimer m_timer;
    std::shared_ptr<LinuxIcsSharing> m_component;
    bool m_checking = false;
};

}
