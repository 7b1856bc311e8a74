#pragma once
#include "sharing/sharing_types.h"

#include <QCoroTask>

namespace velmora {

// The Mobile Hotspot on the tunnel. hotspotState never fails; start raises SharingError
// and publishes the sharing on success. Start and stop count themselves in
// sharingOperationsInFlight.
class HotspotSharing
{
public:
    virtual ~HotspotSharing() = default;

    virtual QCoro::Task<HotspotState> hotspotState() = 0;
    virtual QCoro::Task<HotspotInfo> start() = 0;
    virtual QCoro::Task<> stop() = 0;
};

}
