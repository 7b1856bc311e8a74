#pragma once
#include "sharing/hotspot_sharing.h"
#include "sharing/winnat_sharing.h"

namespace velmora {

// Methods this build does not carry yet. Their set-ups fail with a SharingError, so the
// controller falls back to the plain method and says so; their teardowns have nothing to
// undo; the hotspot reports itself unavailable, which keeps the screen on the cable.
class UnavailableWinNatSharing : public WinNatSharing
{
public:
    QCoro::Task<InterfaceSnapshot> setUp(QString adapter) override;
    QCoro::Task<bool> tearDown(std::optional<QString> adapter, std::optional<InterfaceSnapshot> snapshot) override;
    void startWinNatWatch() override {}
    void stopWinNatWatch() override {}
};

class UnavailableHotspotSharing : public HotspotSharing
{
public:
    QCoro::Task<HotspotState> hotspotState() override;
    QCoro::Task<HotspotInfo> start() override;
    QCoro::Task<> stop() override;
};

}
