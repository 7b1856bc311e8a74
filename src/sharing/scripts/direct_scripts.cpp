#include "sharing/scripts/direct_scripts.h"

#include "tunnel/ps_quote.h"

namespace velmora::directScripts {

QString setUp(const QString& adapter, const QString& program, const QString& console)
{
    return QStringLiteral(R"ps($ErrorActionPreference = 'Stop'
try {
  $ad = Get-NetAdapter -Name %1
  if ($ad.Status -ne 'Up') { throw 'کابلِ کنسول وصل نیست (adapter-down)' }
  if (-not (Get-NetAdapter -Name 'velmora' -ErrorAction SilentlyContinue)) { throw 'تونل بالا نیست (tunnel-down)' }
  $i = $ad.ifIndex
  if (Get-NetRoute -InterfaceIndex $i -AddressFamily IPv4 -DestinationPrefix '0.0.0.0/0' -ErrorAction SilentlyContinue) { throw 'این رابط اینترنتِ خودِ کامپیوتر است (adapter-is-uplink)' })
        .arg(psQuote(adapter), psQuote(program), psQuote(console));
}

QString tearDown(const std::optional<QString>& adapter, const std::optional<InterfaceSnapshot>& snapshot)
{
    const QString named = adapter ? QStringLiteral("$named = (Get-NetAdapter -Name ") + psQuote(*adapter)
            + QStringLiteral(" -IncludeHidden).ifIndex; if ($named) { $indexes += $named }")
                                  : QString();
    const QString forwarding = snapshot && snapshot->forwarding == QLatin1String("Enabled") ? QStringLiteral("Enabled")
                                                                                             : QStringLiteral("Disabled");
    const int mtu = snapshot && snapshot->mtu ? *snapshot->mtu : 1500;
    const QString dhcp = snapshot && snapshot->dhcp == QLatin1String("Enabled")
        ? QStringLiteral("Set-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4 -Dhcp Enabled -PolicyStore ActiveStore")
        : QString();
    return QStringLiteral(R"ps($ErrorActionPreference = 'SilentlyContinue'
$indexes = @(Get-NetIPAddress -AddressFamily IPv4 -IPAddress '10.66.0.1' | ForEach-Object { $_.InterfaceIndex })
foreach ($i in $indexes) { Remove-NetIPAddress -InterfaceIndex $i -IPAddress '10.66.0.1' -Confirm:$false }
%1
foreach ($i in ($indexes | Select-Object -Unique)) {
  Set-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4 -Forwarding %2 -NlMtuBytes %3 -PolicyStore ActiveStore
  %4
}
Set-NetIPInterface -InterfaceAlias 'velmora' -AddressFamily IPv4 -Forwarding Disabled -PolicyStore ActiveStore
Remove-NetFirewallRule -Name 'VelmoraRoutedDns'
Remove-NetFirewallRule -Name 'VelmoraRoutedPing'
if (-not (Get-NetIPAddress -AddressFamily IPv4 -IPAddress '10.66.0.1')) { 'ok' })ps")
        .arg(named, forwarding, QString::number(mtu), dhcp);
}

QString checkHealth(const QString& adapter)
{
    return QStringLiteral(R"ps($ErrorActionPreference = 'Stop'
try {
  $ad = Get-NetAdapter -Name %1
  if ($ad.Status -ne 'Up') { 'down'; return }
  $i = $ad.ifIndex
  if (-not (Get-NetIPAddress -InterfaceIndex $i -AddressFamily IPv4 -IPAddress '10.66.0.1' -ErrorAction SilentlyContinue)) { 'needs-enable'; return }
  Set-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4 -Forwarding Enabled -PolicyStore ActiveStore
  Set-NetIPInterface -InterfaceAlias 'velmora' -AddressFamily IPv4 -Forwarding Enabled -PolicyStore ActiveStore
  'ok'
} catch { 'failed ' + $_.Exception.Message })ps")
        .arg(psQuote(adapter));
}

}
