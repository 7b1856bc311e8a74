#pragma once
// A kernel set of sockets watched for reading (epoll on Linux). The name server opens a
// socket for every relayed query; one watched set spares the event loop a notifier
// registration per socket. Where the platform has no such set, open gives -1 and the
// caller watches each socket on its own.
#include <cstdint>

namespace velmora::platform {

std::intptr_t openReadinessSet();
void closeReadinessSet(std::intptr_t set);

// The socket is reported by its tag while it has data waiting.
bool addToReadinessSet(std::intptr_t set, std::intptr_t socket, std::uint64_t tag);
void removeFromReadinessSet(std::intptr_t set, std::intptr_t socket);

// The socket is reported once, the first time data waits, and then not again until it is
// rearmed: a socket that waits for one answer cannot keep the set busy after its reader
// let go of it. Safe to call from another thread than the one taking reports.
bool addToReadinessSetOnce(std::intptr_t set, std::intptr_t socket, std::uint64_t tag);
bool rearmInReadinessSet(std::intptr_t set, std::intptr_t socket, std::uint64_t tag);

// Tags of the sockets with data waiting, without blocking; at most `capacity`.
int takeReadySockets(std::intptr_t set, std::uint64_t* tags, int capacity);

}
