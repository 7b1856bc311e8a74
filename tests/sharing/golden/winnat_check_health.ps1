$ErrorActionPreference = 'Stop'
try {
  $ad = Get-NetAdapter -Name 'Ethernet 2'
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
} catch { 'failed ' + $_.Exception.Message }