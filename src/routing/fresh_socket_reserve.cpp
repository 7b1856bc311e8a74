#include "routing/fresh_socket_reserve.h"

#include "platform/readiness_set.h"
#include "platform/udp_socket.h"

#include <QThread>

namespace velmora {

namespace {
// Enough for half the name server's relays in flight at once (a burst reads that many
// queries in one go); the refill starts when a quarter is used.
constexpr std::size_t kReserve = 128;
constexpr std::size_t kRefillBelow = kReserve * 3 / 4;
// Closing waits for a batch, or this long at most.
constexpr std::size_t kCloseBatch = 32;
constexpr unsigned long kCloseWithinMs = 100;
// After the system refused a socket, the next try waits this long.
constexpr unsigned long kRetryMs = 500;
}

FreshSocketReserve::FreshSocketReserve(std::intptr_t readinessSet, std::function<std::uint64_t()> nextTag)
    : m_set(readinessSet)
    , m_nextTag(std::move(nextTag))
{
    m_ready.reserve(kReserve);
    m_thread = QThread::create([this] { run(); });
    m_thread->setObjectName(QStringLiteral("fresh-sockets"));
    m_thread->start();
}

FreshSocketReserve::~FreshSocketReserve()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_work.wakeAll();
    }
    m_thread->wait();
    delete m_thread;
    for (const Fresh& fresh : m_ready)
        platform::closeUdpSocket(fresh.descriptor);
    for (const std::intptr_t descriptor : m_toClose)
        platform::closeUdpSocket(descriptor);
}

void FreshSocketReserve::wake()
{
    // One signal per round of work: the helper looks at everything when it wakes.
    if (!m_wakeSent) {
        m_wakeSent = true;
        m_work.wakeOne();
    }
}

std::optional<FreshSocketReserve::Fresh> FreshSocketReserve::take()
{
    QMutexLocker lock(&m_mutex);
    if (m_ready.empty()) {
        wake();
        return std::nullopt;
    }
    const Fresh fresh = m_ready.back();
    m_ready.pop_back();
    if (m_ready.size() < kRefillBelow)
        wake();
    return fresh;
}

std::optional<FreshSocketReserve::Fresh> FreshSocketReserve::open(std::intptr_t readinessSet, std::uint64_t tag)
{
    const platform::UdpBindOutcome socket = platform::bindUdpIPv4(0, 0);
    if (socket.descriptor < 0)
        return std::nullopt;
    if (!platform::addToReadinessSetOnce(readinessSet, socket.descriptor, tag)) {
        platform::closeUdpSocket(socket.descriptor);
        return std::nullopt;
    }
    return Fresh{socket.descriptor, tag};
}

void FreshSocketReserve::fill()
{
    QMutexLocker lock(&m_mutex);
    if (m_ready.size() < kRefillBelow)
        wake();
}

void FreshSocketReserve::closeLater(std::intptr_t descriptor)
{
    QMutexLocker lock(&m_mutex);
    m_toClose.push_back(descriptor);
    if (m_toClose.size() >= kCloseBatch)
        wake();
}

void FreshSocketReserve::run()
{
    std::vector<std::intptr_t> closing;
    std::vector<Fresh> opened;
    QMutexLocker lock(&m_mutex);
    while (!m_stopping) {
        closing.swap(m_toClose);
        const std::size_t missing = kReserve - m_ready.size();
        lock.unlock();

        for (const std::intptr_t descriptor : closing)
            platform::closeUdpSocket(descriptor);
        closing.clear();
        bool refused = false;
        for (std::size_t i = 0; i < missing; ++i) {
            const std::optional<Fresh> fresh = open(m_set, m_nextTag());
            if (!fresh) {
                refused = true;
                break;
            }
            opened.push_back(*fresh);
        }

        lock.relock();
        m_ready.insert(m_ready.end(), opened.begin(), opened.end());
        opened.clear();
        if (m_stopping)
            break;
        if (refused) {
            m_wakeSent = false;
            m_work.wait(&m_mutex, kRetryMs);
            continue;
        }
        const bool moreWork = m_ready.size() < kRefillBelow || m_toClose.size() >= kCloseBatch;
        if (moreWork)
            continue;
        // Sockets left to close below a batch are closed after a short while; with none,
        // the thread sleeps until asked.
        m_wakeSent = false;
        if (m_toClose.empty())
            m_work.wait(&m_mutex);
        else
            m_work.wait(&m_mutex, kCloseWithinMs);
    }
}

}
