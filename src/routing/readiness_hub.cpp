#include "routing/readiness_hub.h"

#include "platform/readiness_set.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QThread>

namespace velmora {

ReadinessHub* ReadinessHub::forThisThread()
{
    thread_local QPointer<ReadinessHub> hub;
    thread_local bool unsupported = false;
    if (hub || unsupported)
        return hub;
    if (!QCoreApplication::instance())
        return nullptr;
    const std::intptr_t set = platform::openReadinessSet();
    if (set < 0) {
        unsupported = true;
        return nullptr;
    }
    hub = new ReadinessHub(set);
    // Gone with the application, or with the thread's event loop for other threads.
    if (QCoreApplication::instance()->thread() == QThread::currentThread())
        hub->setParent(QCoreApplication::instance());
    else
        QObject::connect(QThread::currentThread(), &QThread::finished, hub, &QObject::deleteLater);
    return hub;
}

ReadinessHub::ReadinessHub(std::intptr_t set)
    : m_set(set)
    , m_notifier(new QSocketNotifier(set, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &ReadinessHub::dispatch);
}

ReadinessHub::~ReadinessHub()
{
    delete m_notifier;
    platform::closeReadinessSet(m_set);
}

std::optional<quint64> ReadinessHub::watch(std::intptr_t socket, std::function<void()> onReadable)
{
    const quint64 tag = m_nextTag++;
    if (!platform::addToReadinessSet(m_set, socket, tag))
        return std::nullopt;
    m_watchers.insert(tag, std::move(onReadable));
    return tag;
}

void ReadinessHub::unwatch(quint64 tag, std::intptr_t socket)
{
    platform::removeFromReadinessSet(m_set, socket);
    m_watchers.remove(tag);
}

void ReadinessHub::dispatch()
{
    // One batch per activation: a socket left with data is reported again next time, so a
    // busy socket cannot keep the loop here.
    std::uint64_t tags[64];
    const int count = platform::takeReadySockets(m_set, tags, 64);
    for (int i = 0; i < count; ++i) {
        // A callback may close other sockets of the batch; look each one up afresh.
        const auto found = m_watchers.constFind(tags[i]);
        if (found == m_watchers.constEnd())
            continue;
        const std::function<void()> onReadable = found.value();
        onReadable();
    }
}

}
