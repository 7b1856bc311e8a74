$ErrorActionPreference = 'Stop'
try {
  $ad = Get-NetAdapter -Name 'Ethernet 2'
  if ($ad.Status -ne 'Up') { throw 'کابلِ کنسول وصل نیست (adapter-down)' }
  if (-not (Get-NetAdapter -Name 'velmora' -ErrorAction SilentlyContinue)) { throw 'تونل بالا نیست (tunnel-down)' }
  $i = $ad.ifIndex
  if (Get-NetRoute -InterfaceIndex $i -AddressFamily IPv4 -DestinationPrefix '0.0.0.0/0' -ErrorAction SilentlyContinue) { throw 'این رابط اینترنتِ خودِ کامپیوتر است (adapter-is-uplink)' }

  # ICS و WinNAT یک زیرشبکه را نمیتوانند با هم داشته باشند.
  $ics = New-Object -ComObject HNetCfg.HNetShare
  foreach ($c in $ics.EnumEveryConnection) {
    $p = $ics.NetConnectionProps($c); $cfg = $ics.INetSharingConfigurationForINetConnection($c)
    if ($cfg.SharingEnabled -and ($p.Name -eq 'Ethernet 2' -or $p.Name -eq 'velmora')) { $cfg.DisableSharing() }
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
} catch { $_.Exception.Message }