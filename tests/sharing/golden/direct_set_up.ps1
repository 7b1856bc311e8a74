$ErrorActionPreference = 'Stop'
try {
  $ad = Get-NetAdapter -Name 'Ethernet 2'
  if ($ad.Status -ne 'Up') { throw 'کابلِ کنسول وصل نیست (adapter-down)' }
  if (-not (Get-NetAdapter -Name 'velmora' -ErrorAction SilentlyContinue)) { throw 'تونل بالا نیست (tunnel-down)' }
  $i = $ad.ifIndex
  if (Get-NetRoute -InterfaceIndex $i -AddressFamily IPv4 -DestinationPrefix '0.0.0.0/0' -ErrorAction SilentlyContinue) { throw 'این رابط اینترنتِ خودِ کامپیوتر است (adapter-is-uplink)' }

  # ICSِ همین رابط اول برداشته میشود؛ ICSِ دیگری (مثلاً هاتاسپات) دست نمیخورد.
  $ics = New-Object -ComObject HNetCfg.HNetShare
  $ours = $false
  foreach ($c in $ics.EnumEveryConnection) {
    $p = $ics.NetConnectionProps($c); $cfg = $ics.INetSharingConfigurationForINetConnection($c)
    if ($cfg.SharingEnabled -and $p.Name -eq 'Ethernet 2') { $ours = $true; $cfg.DisableSharing() }
  }
  if ($ours) {
    foreach ($c in $ics.EnumEveryConnection) {
      $p = $ics.NetConnectionProps($c); $cfg = $ics.INetSharingConfigurationForINetConnection($c)
      if ($cfg.SharingEnabled -and $p.Name -eq 'velmora') { $cfg.DisableSharing() }
    }
  }
  foreach ($c in $ics.EnumEveryConnection) {
    $p = $ics.NetConnectionProps($c)
    if ($p.Name -eq 'Ethernet 2' -and $ics.INetSharingConfigurationForINetConnection($c).SharingEnabled) { throw 'ICS روی این رابط خاموش نشد (ics-still-on)' }
  }

  # باقیماندهی یک اجرای قبلی روی رابطِ دیگر.
  Get-NetIPAddress -AddressFamily IPv4 -IPAddress '10.66.0.1' -ErrorAction SilentlyContinue | Where-Object { $_.InterfaceIndex -ne $i } | Remove-NetIPAddress -Confirm:$false -ErrorAction SilentlyContinue
  $clash = @(Get-NetIPAddress -AddressFamily IPv4 -ErrorAction SilentlyContinue | Where-Object { $_.IPAddress -like '10.66.*' -and $_.InterfaceAlias -ne 'velmora' -and $_.InterfaceIndex -ne $i })
  if ($clash.Count) { throw ('شبکهی ' + $clash[0].InterfaceAlias + ' همین نشانیها را دارد (lan-clash)') }

  $f = Get-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4
  $snap = @{ Fwd = [string]$f.Forwarding; Mtu = [int]$f.NlMtu; Dhcp = [string]$f.Dhcp }

  if (-not (Get-NetIPAddress -InterfaceIndex $i -AddressFamily IPv4 -IPAddress '10.66.0.1' -ErrorAction SilentlyContinue)) {
    try { New-NetIPAddress -InterfaceIndex $i -AddressFamily IPv4 -IPAddress '10.66.0.1' -PrefixLength 16 -PolicyStore ActiveStore | Out-Null }
    catch {
      Set-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4 -Dhcp Disabled -PolicyStore ActiveStore
      New-NetIPAddress -InterfaceIndex $i -AddressFamily IPv4 -IPAddress '10.66.0.1' -PrefixLength 16 -PolicyStore ActiveStore | Out-Null
    }
  }
  $st = ''
  for ($n = 0; $n -lt 40; $n++) {
    $st = [string](Get-NetIPAddress -InterfaceIndex $i -AddressFamily IPv4 -IPAddress '10.66.0.1' -ErrorAction SilentlyContinue).AddressState
    if ($st -eq 'Preferred' -or $st -eq 'Duplicate') { break }
    Start-Sleep -Milliseconds 250
  }
  if ($st -eq 'Duplicate') { throw 'دستگاهِ دیگری همین نشانی را دارد (gateway-duplicate)' }
  if ($st -ne 'Preferred') { throw ('نشانی روی رابط آماده نشد (' + $st + ')') }

  Set-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4 -NlMtuBytes 1384 -Forwarding Enabled -PolicyStore ActiveStore
  Set-NetIPInterface -InterfaceAlias 'velmora' -AddressFamily IPv4 -Forwarding Enabled -PolicyStore ActiveStore

  Remove-NetFirewallRule -Name 'VelmoraRoutedDns' -ErrorAction SilentlyContinue
  Remove-NetFirewallRule -Name 'VelmoraRoutedPing' -ErrorAction SilentlyContinue
  New-NetFirewallRule -Name 'VelmoraRoutedDns' -DisplayName 'Velmora console DNS (direct)' -Direction Inbound -Action Allow -Protocol UDP -LocalPort 53 -LocalAddress '10.66.0.1' -RemoteAddress '10.66.0.0/16' -Program 'C:\Program Files\Velmora\velmora.exe' -Profile Any | Out-Null
  New-NetFirewallRule -Name 'VelmoraRoutedPing' -DisplayName 'Velmora console ping (direct)' -Direction Inbound -Action Allow -Protocol ICMPv4 -IcmpType 8 -LocalAddress '10.66.0.1' -RemoteAddress '10.66.0.0/16' -Profile Any | Out-Null

  $via = (Find-NetRoute -RemoteIPAddress '10.66.4.20' -ErrorAction SilentlyContinue | Where-Object { $_.DestinationPrefix } | Select-Object -First 1).InterfaceIndex
  if ($via -ne $i) { throw 'مسیرِ کنسول از این رابط نمیگذرد (console-route-wrong)' }

  $snap.Ok = $true
  $snap | ConvertTo-Json -Compress
} catch { $_.Exception.Message }