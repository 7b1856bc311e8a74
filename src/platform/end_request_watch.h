#pragma once
#include <QObject>
#include <memory>

namespace velmora::platform {

// The system asking the program to end: a termination signal on Linux (a shutdown, a
// logoff, a kill), the end of the user's session on Windows. `requested` arrives on the
// event loop and the program runs its close. Windows ends the process as soon as the
// session-end message has been answered, so that answer waits (within a limit) until
// `closeFinished` says the close is done.
class EndRequestWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starts watching for this process; make one per process, on the event loop's thread.
    static std::unique_ptr<EndRequestWatch> start();

    // The close has run to its end.
    virtual void closeFinished() {}

Q_SIGNALS:
    void requested();
};

}
