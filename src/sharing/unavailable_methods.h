#pragma once
#include "sharing/hotspot_sharing.h"

namespace velmora {

// The Mobile Hotspot where the system has none: it reports itself unavailable, which keeps
// the screen on the cable; a start fails with a SharingError and a stop has nothing to do.
class UnavailableHotspotSharing : public HotspotSharing
{
public:
    QCoro::Task<HotspotState> hotspotState() override;
    QCoro::Task<HotspotInfo> start() override;
    QCoro::Task<> stop() override;
};

}
