$ErrorActionPreference = 'Stop'
try {
  $ad = Get-NetAdapter -Name 'Ethernet 2'
  if ($ad.Status -ne 'Up') { 'down'; return }
  $i = $ad.ifIndex
  if (-not (Get-NetIPAddress -InterfaceIndex $i -AddressFamily IPv4 -IPAddress '10.66.0.1' -ErrorAction SilentlyContinue)) { 'needs-enable'; return }
  Set-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4 -Forwarding Enabled -PolicyStore ActiveStore
  Set-NetIPInterface -InterfaceAlias 'velmora' -AddressFamily IPv4 -Forwarding Enabled -PolicyStore ActiveStore
  'ok'
} catch { 'failed ' + $_.Exception.Message }