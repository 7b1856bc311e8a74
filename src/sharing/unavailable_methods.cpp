#include "sharing/unavailable_methods.h"

#include "sharing/sharing_error.h"

namespace velmora {

QCoro::Task<InterfaceSnapshot> UnavailableWinNatSharing::setUp(QString)
{
    throw SharingError(QStringLiteral("WinNAT در این نسخه نیست"));
    co_return InterfaceSnapshot{};
}

QCoro::Task<bool> UnavailableWinNatSharing::tearDown(std::optional<QString>, std::optional<InterfaceSnapshot>)
{
    co_return true;
}

QCoro::Task<HotspotState> UnavailableHotspotSharing::hotspotState()
{
    co_return HotspotState::unavailable;
}

QCoro::Task<HotspotInfo> UnavailableHotspotSharing::start()
{
    throw SharingError(QStringLiteral("این سیستم Hotspot ندارد"));
    co_return HotspotInfo{};
}

QCoro::Task<> UnavailableHotspotSharing::stop()
{
    co_return;
}

}
