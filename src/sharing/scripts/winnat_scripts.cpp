#include "sharing/scripts/winnat_scripts.h"

#include "tunnel/ps_quote.h"

namespace velmora::winNatScripts {

QString setUp(const QString& adapter)
{
    return QStringLiteral(R"ps($ErrorActionPreference = 'Stop'
try {
  $ad = Get-NetAdapter -Name %1
  if ($ad.Status -ne 'Up') { throw 'کابلِ کنسول وصل نیست (adapter-down)' }
  if (-not (Get-NetAdapter -Name 'velmora' -ErrorAction SilentlyContinue)) { throw 'تونل بالا نیست (tunnel-down)' }
  $i = $ad.ifIndex
  if (Get-NetRoute -InterfaceIndex $i -AddressFamily IPv4 -DestinationPrefix '0.0.0.0/0' -ErrorAction SilentlyContinue) { throw 'این رابط اینترنتِ خودِ کامپیوتر است (adapter-is-uplink)' }

  # ICS و WinNAT یک زیرشبکه را نمیتوانند با هم داشته باشند.
  $ics = New-Object -ComObject HNetCfg.HNetShare
  foreach ($c in $ics.EnumEveryConnection) {
    $p = $ics.NetConnectionProps($c); $cfg = $ics.INetSharingConfigurationForINetConnection($c)
    if ($cfg.SharingEnabled -and ($p.Name -eq %1 -or $p.Name -eq 'velmora')) { $cfg.DisableSharing() }
  }

  Remove-NetNat -Name 'VelmoraShare' -Confirm:$false -ErrorAction SilentlyContinue
  $other = @(Get-NetNat -ErrorAction SilentlyContinue)
  if ($other.Count) { throw ('NATِ دیگری روی سیستم هست: ' + $other[0].Name + ' (nat-clash)') }

  # باقیماندهی اشتراکِ قبلی روی رابطی دیگر.
  Get-NetIPAddress -AddressFamily IPv4 -IPAddress '192.168.137.1' -ErrorAction SilentlyContinue | Where-Object { $_.InterfaceIndex -ne $i } | Remove-NetIPAddress -Confirm:$false -ErrorAction SilentlyContinue

  $f = Get-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4
  $snap = @{ Fwd = [string]$f.Forwarding; Mtu = [int]$f.NlMtu; Dhcp = [string]$f.Dhcp }

  if (-not (Get-NetIPAddress -InterfaceIndex $i -AddressFamily IPv4 -IPAddress '192.168.137.1' -ErrorAction SilentlyContinue)) {
    try { New-NetIPAddress -InterfaceIndex $i -AddressFamily IPv4 -IPAddress '192.168.137.1' -PrefixLength 24 -PolicyStore ActiveStore | Out-Null }
    catch {
      Set-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4 -Dhcp Disabled -PolicyStore ActiveStore
      New-NetIPAddress -InterfaceIndex $i -AddressFamily IPv4 -IPAddress '192.168.137.1' -PrefixLength 24 -PolicyStore ActiveStore | Out-Null
    }
  }
  $st = ''
  for ($n = 0; $n -lt 40; $n++) {
    $st = [string](Get-NetIPAddress -InterfaceIndex $i -AddressFamily IPv4 -IPAddress '192.168.137.1' -ErrorAction SilentlyContinue).AddressState
    if ($st -eq 'Preferred' -or $st -eq 'Duplicate') { break }
    Start-Sleep -Milliseconds 250
  }
  if ($st -eq 'Duplicate') { throw 'دستگاهِ دیگری همین نشانی را دارد (host-duplicate)' }
  if ($st -ne 'Preferred') { throw ('نشانی روی رابط آماده نشد (' + $st + ')') }

  New-NetNat -Name 'VelmoraShare' -InternalIPInterfaceAddressPrefix '192.168.137.0/24' | Out-Null
  # فیلترِ مستقل از مقصد برای UDP، تا NATِ کنسول بستهتر از روشِ معمولی نشود.
  # فقط `Set-NetNat` این را میگیرد، و نامِ مقدار در خودِ ویندوز همینطور
  # غلط نوشته شده (`Indepedent`). نگرفتنش اشتراک را نمیشکند.
  Set-NetNat -Name 'VelmoraShare' -UdpFilteringBehavior EndpointIndepedentFiltering -ErrorAction SilentlyContinue

  Set-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4 -NlMtuBytes 1384 -Forwarding Enabled -PolicyStore ActiveStore
  Set-NetIPInterface -InterfaceAlias 'velmora' -AddressFamily IPv4 -Forwarding Enabled -WeakHostSend Enabled -WeakHostReceive Enabled -PolicyStore ActiveStore

  $snap.Ok = $true
  $snap | ConvertTo-Json -Compress
} catch { $_.Exception.Message })ps")
        .arg(psQuote(adapter));
}

QString tearDown(const std::optional<QString>& adapter, const std::optional<InterfaceSnapshot>& snapshot)
{
    // Without an adapter name the block stays empty, so nothing on any console adapter is
    // restored. Only the NAT, velmora's settings, the DNS address and the rule are handled.
    QString adapterBlock;
    if (adapter) {
        // The same defaults as direct sharing: no snapshot gives Disabled and 1500 with no DHCP
        // line. A snapshot with mtu 1400 writes -NlMtuBytes 1400.
        const QString forwarding = snapshot && snapshot->forwarding == QLatin1String("Enabled") ? QStringLiteral("Enabled")
                                                                                                 : QStringLiteral("Disabled");
        const int mtu = snapshot && snapshot->mtu ? *snapshot->mtu : 1500;
        const QString dhcp = snapshot && snapshot->dhcp == QLatin1String("Enabled")
            ? QStringLiteral("Set-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4 -Dhcp Enabled -PolicyStore ActiveStore")
            : QString();
        // The address is removed only from the named adapter. If the adapter is not found, $i
        // stays empty and the whole block is skipped.
        adapterBlock = QStringLiteral(R"ps($i = (Get-NetAdapter -Name %1 -IncludeHidden).ifIndex
if ($i) {
  Remove-NetIPAddress -InterfaceIndex $i -IPAddress '192.168.137.1' -Confirm:$false
  Set-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4 -Forwarding %2 -NlMtuBytes %3 -PolicyStore ActiveStore
  %4
})ps")
                           .arg(psQuote(*adapter), forwarding, QString::number(mtu), dhcp);
    }
    // ok depends only on VelmoraShare being gone, not on the adapter being restored or the other
    // removals succeeding.
    return QStringLiteral(R"ps($ErrorActionPreference = 'SilentlyContinue'
Remove-NetNat -Name 'VelmoraShare' -Confirm:$false
%1
Set-NetIPInterface -InterfaceAlias 'velmora' -AddressFamily IPv4 -Forwarding Disabled -WeakHostSend Disabled -WeakHostReceive Disabled -PolicyStore ActiveStore
Get-NetIPAddress -IPAddress '192.168.137.2' -AddressFamily IPv4 | ForEach-Object { Remove-NetIPAddress -InterfaceIndex $_.InterfaceIndex -IPAddress '192.168.137.2' -Confirm:$false }
Remove-NetFirewallRule -Name 'VelmoraConsoleDns'
if (-not (Get-NetNat -Name 'VelmoraShare')) { 'ok' })ps")
        .arg(adapterBlock);
}

QString checkHealth(const QString& adapter)
{
    return QStringLiteral(R"ps($ErrorActionPreference = 'Stop'
try {
  $ad = Get-NetAdapter -Name %1
  if ($ad.Status -ne 'Up') { 'down'; return }
  $i = $ad.ifIndex
  if (-not (Get-NetIPAddress -InterfaceIndex $i -AddressFamily IPv4 -IPAddress '192.168.137.1' -ErrorAction SilentlyContinue) -or
      -not (Get-NetNat -Name 'VelmoraShare' -ErrorAction SilentlyContinue)) { 'needs-enable'; return }
  if (-not (Get-NetAdapter -Name 'velmora' -ErrorAction SilentlyContinue)) { 'tunnel-down'; return }
  Set-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4 -Forwarding Enabled -PolicyStore ActiveStore
  Set-NetIPInterface -InterfaceAlias 'velmora' -AddressFamily IPv4 -Forwarding Enabled -WeakHostSend Enabled -WeakHostReceive Enabled -PolicyStore ActiveStore
  $tip = [string](Get-NetIPAddress -InterfaceAlias 'velmora' -AddressFamily IPv4 | Select-Object -First 1).IPAddress
  $good = 0; $bad = 0; $via = ''; $seen = @{}
  # `Get-NetNatSession` پارامتری برای نامِ NAT ندارد؛ نسخهی اول `-NatName`
  # داشت و هر نوبت با خطای پارامتر میافتاد — بیصدا، پس نه داوری شد نه برگشت.
  foreach ($s in @(Get-NetNatSession -ErrorAction SilentlyContinue | Where-Object { $_.NatName -eq 'VelmoraShare' })) {
    $ext = [string]$s.ExternalSourceAddress
    if ($ext -eq $tip) { $good++; continue }
    $dst = [string]$s.ExternalDestinationAddress
    if (-not $dst -or $seen.ContainsKey($dst) -or $seen.Count -ge 8) { continue }
    $seen[$dst] = 1
    # فقط مقصدی که باید از تونل برود: بقیه در روشِ معمولی هم راهی نداشتند.
    $r = Find-NetRoute -RemoteIPAddress $dst -ErrorAction SilentlyContinue | Where-Object { $_.InterfaceAlias } | Select-Object -First 1
    if ($r.InterfaceAlias -eq 'velmora') { $bad++; $via = $ext }
  }
  [pscustomobject]@{ Ok = $true; Good = $good; Bad = $bad; Via = $via; Tunnel = $tip } | ConvertTo-Json -Compress
} catch { 'failed ' + $_.Exception.Message })ps")
        .arg(psQuote(adapter));
}

}
