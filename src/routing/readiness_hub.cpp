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
    m_reserve.reset();
    delete m_notifier;
    platform::closeReadinessSet(m_set);
}

std::optional<quint64> ReadinessHub::watch(std::intptr_t socket, std::function<void()> onReadable)
{
    const quint64 tag = m_nextTag.fetch_add(1, std::memory_order_relaxed);
    if (!platform::addToReadinessSet(m_set, socket, tag))
        return std::nullopt;
    m_watchers.insert(tag, std::move(onReadable));
    return tag;
}

void ReadinessHub::forget(quint64 tag)
{
    m_watchers.remove(tag);
}

void ReadinessHub::setWatching(quint64 tag, std::intptr_t socket, bool on)
{
    if (!m_watchers.contains(tag))
        return;
    if (on)
        platform::addToReadinessSet(m_set, socket, tag);
    else
        platform::removeFromReadinessSet(m_set, socket);
}

void ReadinessHub::prepareFresh()
{
    if (!m_reserve) {
        m_reserve = std::make_unique<FreshSocketReserve>(
            m_set, [this] { return m_nextTag.fetch_add(1, std::memory_order_relaxed); });
    }
    m_reserve->fill();
}

std::optional<FreshSocketReserve::Fresh> ReadinessHub::takeFresh(std::function<void()> onReadable)
{
    if (!m_reserve)
        prepareFresh();
    std::optional<FreshSocketReserve::Fresh> fresh = m_reserve->take();
    if (!fresh) {
        // A burst emptied the reserve: this one is opened here, and closed like the others.
        fresh = FreshSocketReserve::open(m_set, m_nextTag.fetch_add(1, std::memory_order_relaxed));
        if (!fresh)
            return std::nullopt;
    }
    m_watchers.insert(fresh->tag, std::move(onReadable));
    return fresh;
}

bool ReadinessHub::rearm(quint64 tag, std::intptr_t socket)
{
    return m_watchers.contains(tag) && platform::rearmInReadinessSet(m_set, socket, tag);
}

void ReadinessHub::closeFresh(quint64 tag, std::intptr_t socket)
{
    m_watchers.remove(tag);
    m_reserve->closeLater(socket);
}

bool ReadinessHub::runAfterRound(std::function<void()> work)
{
    if (!m_inRound)
        return false;
    m_afterRound.push_back(std::move(work));
    return true;
}

void ReadinessHub::finishRound()
{
    // The work may queue more (an answer sent from a relay the work finished).
    while (!m_afterRound.empty()) {
        std::vector<std::function<void()>> work;
        work.swap(m_afterRound);
        for (const std::function<void()>& step : work)
            step();
    }
}

void ReadinessHub::dispatch()
{
    // A few batches per activation: under load that spares event-loop rounds, and a busy
    // socket still cannot keep the loop here for long (it is reported again next time).
    constexpr int kBatch = 64;
    constexpr int kBatches = 4;
    std::uint64_t tags[kBatch];
    for (int batch = 0; batch < kBatches; ++batch) {
        const int count = platform::takeReadySockets(m_set, tags, kBatch);
        m_inRound = true;
        for (int i = 0; i < count; ++i) {
            // A callback may close other sockets of the batch; look each one up afresh.
            const auto found = m_watchers.constFind(tags[i]);
            if (found == m_watchers.constEnd())
                continue;
            const std::function<void()> onReadable = found.value();
            onReadable();
        }
        m_inRound = false;
        finishRound();
        if (count < kBatch)
            break;
    }
}

}
