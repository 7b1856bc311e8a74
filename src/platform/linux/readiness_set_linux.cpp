/*
 * Wraps epoll as a set of sockets to poll for readability, each reported by a caller-chosen 64-bit
 * tag. Sockets added with the "once" variant are disabled after one report until rearmed.
 * takeReadySockets polls without waiting.
 */
#include "platform/readiness_set.h"

#include <cerrno>
#include <sys/epoll.h>
#include <unistd.h>

namespace velmora::platform {

std::intptr_t openReadinessSet()
{
    return ::epoll_create1(EPOLL_CLOEXEC);
}

void closeReadinessSet(std::intptr_t set)
{
    if (set >= 0)
        ::close(int(set));
}

bool addToReadinessSet(std::intptr_t set, std::intptr_t socket, std::uint64_t tag)
{
    epoll_event event{};
    event.events = EPOLLIN;
    // The tag is returned as-is by takeReadySockets, which lets callers identify the socket
    // without a lookup.
    event.data.u64 = tag;
    return ::epoll_ctl(int(set), EPOLL_CTL_ADD, int(socket), &event) == 0;
}

bool addToReadinessSetOnce(std::intptr_t set, std::intptr_t socket, std::uint64_t tag)
{
    epoll_event event{};
    // EPOLLONESHOT disables the socket after one report; rearmInReadinessSet must follow before it
    // can be reported again.
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.u64 = tag;
    return ::epoll_ctl(int(set), EPOLL_CTL_ADD, int(socket), &event) == 0;
}

bool rearmInReadinessSet(std::intptr_t set, std::intptr_t socket, std::uint64_t tag)
{
    epoll_event event{};
    event.events = EPOLLIN | EPOLLONESHOT;
    event.data.u64 = tag;
    return ::epoll_ctl(int(set), EPOLL_CTL_MOD, int(socket), &event) == 0;
}

void removeFromReadinessSet(std::intptr_t set, std::intptr_t socket)
{
    ::epoll_ctl(int(set), EPOLL_CTL_DEL, int(socket), nullptr);
}

int takeReadySockets(std::intptr_t set, std::uint64_t* tags, int capacity)
{
    constexpr int kBatch = 64;
    epoll_event events[kBatch];
    int count;
    do
        count = ::epoll_wait(int(set), events, capacity < kBatch ? capacity : kBatch, 0);
    while (count < 0 && errno == EINTR);
    for (int i = 0; i < count; ++i)
        tags[i] = events[i].data.u64;
    // An error other than an interruption reads as nothing ready.
    return count < 0 ? 0 : count;
}

}
