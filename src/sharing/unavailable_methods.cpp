/*
 * A hotspot that reports itself unavailable, refuses to start and has nothing to stop.
 */
#include "sharing/unavailable_methods.h"

#include "sharing/sharing_error.h"

namespace velmora {

QCoro::Task<HotspotState> UnavailableHotspotSharing::hotspotState()
{
    co_return HotspotState::unavailable;
}

QCoro::Task<HotspotInfo> UnavailableHotspotSharing::start()
{
    // The error reaches the caller when the task is awaited.
    throw SharingError(QStringLiteral("این سیستم Hotspot ندارد"));
    co_return HotspotInfo{};
}

QCoro::Task<> UnavailableHotspotSharing::stop()
{
    co_return;
}

}
