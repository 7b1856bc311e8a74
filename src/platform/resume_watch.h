#pragma once
#include <QObject>
#include <memory>

namespace velmora::platform {

// The system coming back from sleep or hibernation (Windows: the power-broadcast resume
// message; Linux: the login manager's sleep signal, or else the boot clock running ahead of
// the monotonic one). `resumed` arrives on the event loop, once per wake. The base class
// itself never fires, so tests make one and emit the signal themselves.
class ResumeWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The system's watch; make it on the event loop's thread.
    static std::unique_ptr<ResumeWatch> start();

Q_SIGNALS:
    void resumed();
};

}
