#pragma once
#include <QObject>
#include <memory>

namespace velmora::platform {

// Something that may move the computer's way to the internet changed: an IPv4 default
// route came or went, an interface went up or down, an IPv4 address was added or removed
// (Windows: the IP helper's route and interface notifications; Linux: a netlink socket).
// Changes come in bursts and say nothing about the result: the listener waits a moment and
// reads the default route again. `changed` arrives on the event loop. The base class never
// fires, so tests make one and emit the signal themselves.
class RouteChangeWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The system's watch; make it on the event loop's thread.
    static std::unique_ptr<RouteChangeWatch> start();

Q_SIGNALS:
    void changed();
};

}
