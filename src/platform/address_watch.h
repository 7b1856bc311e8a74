#pragma once
#include <QObject>
#include <memory>

namespace velmora::platform {

// An address was added to one of the machine's interfaces (Linux: a netlink socket on the
// address groups; Windows: the IP helper's unicast address notification). It says only
// that something came: the listener reads the addresses again. `added` arrives on the event
// loop. The base class never fires, so tests make one and emit the signal themselves.
class AddressWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The system's watch; make it on the event loop's thread. A watch the system refuses
    // stays silent, and its listener falls back to reading the addresses now and then.
    static std::unique_ptr<AddressWatch> start();

Q_SIGNALS:
    void added();
};

}
