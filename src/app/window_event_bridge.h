#pragma once
#include <QObject>

class QWindow;

namespace velmora {
class WindowActivity;

// Turns the window's events and the application's state into WindowActivity's inputs.
class WindowEventBridge : public QObject
{
    Q_OBJECT
public:
    WindowEventBridge(QWindow& window, WindowActivity& activity);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowActivity& m_activity;
};

}
