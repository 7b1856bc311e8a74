#include "app/memory_relief.h"

#include "app/app_root.h"
#include "platform/memory_release.h"

#include <QQmlEngine>
#include <QQuickWindow>
#include <QTimer>

namespace velmora {

MemoryRelief::MemoryRelief(AppRoot& root, QQmlEngine& engine, QQuickWindow& window)
    : QObject(&window)
    , m_root(root)
    , m_engine(engine)
    , m_window(window)
{
    // Either way round one screen has replaced the other: once it has settled, what the old
    // one held goes back.
    connect(&m_root, &AppRoot::phoneChanged, this, [this] {
        const bool loggedIn = m_root.loggedIn();
        QTimer::singleShot(kSettleMs, this, [this, loggedIn] {
            if (m_root.loggedIn() == loggedIn)
                releaseNow();
        });
    });
}

void MemoryRelief::releaseNow()
{
    m_engine.collectGarbage();
    m_engine.trimComponentCache();
    m_window.releaseResources();
    platform::releaseFreedMemory();
}

}
