#pragma once
#include <QObject>

class QQmlEngine;
class QQuickWindow;

namespace velmora {
class AppRoot;

// After logout the shell and its pages are gone, after login the login screen. Once the new
// screen has faded in, the engine's compiled components and scene resources nobody uses any
// more, and the memory the old one freed, go back to the system, so the client at the login
// screen is as small again as before the first login, and the shell carries nothing of it.
class MemoryRelief : public QObject
{
    Q_OBJECT
public:
    static constexpr int kSettleMs = 1500; // the 320 ms cross-fade, and the pages' unloading

    MemoryRelief(AppRoot& root, QQmlEngine& engine, QQuickWindow& window);

    void releaseNow();

private:
    AppRoot& m_root;
    QQmlEngine& m_engine;
    QQuickWindow& m_window;
};

}
