#pragma once
#include <QObject>
#include <QPointer>
#include <functional>

class QWindow;

namespace velmora {
class ExitCleanup;

// Holds the window open against a close request (the prevent-close flag) and runs the
// close: hide at once, clean up within the limit, then let the window go and quit.
class CloseSequence : public QObject
{
    Q_OBJECT
public:
    // `finish` ends the process once the window is gone (the application's quit by default).
    CloseSequence(QWindow& window, ExitCleanup& cleanup, std::function<void()> finish = {});
    bool running() const { return m_running; }
    // Runs the close as a close request would (the system asking the program to end);
    // nothing when it already runs.
    void start();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void run();
    QPointer<QWindow> m_window;
    ExitCleanup& m_cleanup;
    std::function<void()> m_finish;
    bool m_preventClose = true;
    bool m_running = false;
};

}
