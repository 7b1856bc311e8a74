#pragma once
#include <QCoroTask>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

namespace velmora {

class RoutedDirectSharing;
class SharingValues;

// The process-wide watch of direct sharing: every 30 seconds the console adapter's health;
// when its address went away while the session still runs, the set-up again. Never two
// checks at once; stops itself at the first tick after the session is gone.
class DirectWatch : public QObject
{
    Q_OBJECT
public:
    static DirectWatch& instance();
    explicit DirectWatch(SharingValues& values, std::chrono::milliseconds period = std::chrono::seconds(30),
                         QObject* parent = nullptr);

    // Cancels a running watch and starts one that checks with `component`.
    void start(std::shared_ptr<RoutedDirectSharing> component);
    void stop();
    bool running() const { return m_timer.isActive(); }
    bool checking() const { return m_checking; }

    // One tick, as the timer runs it.
    QCoro::Task<> tick();

private:
    SharingValues& m_values;
    QTimer m_timer;
    std::shared_ptr<RoutedDirectSharing> m_component;
    bool m_checking = false;
};

}
