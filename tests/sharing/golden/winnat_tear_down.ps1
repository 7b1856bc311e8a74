$ErrorActionPreference = 'SilentlyContinue'
Remove-NetNat -Name 'VelmoraShare' -Confirm:$false
$i = (Get-NetAdapter -Name 'Ethernet 2' -IncludeHidden).ifIndex
if ($i) {
  Remove-NetIPAddress -InterfaceIndex $i -IPAddress '192.168.137.1' -Confirm:$false
  Set-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4 -Forwarding Enabled -NlMtuBytes 1400 -PolicyStore ActiveStore
  Set-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4 -Dhcp Enabled -PolicyStore ActiveStore
}
Set-NetIPInterface -InterfaceAlias 'velmora' -AddressFamily IPv4 -Forwarding Disabled -WeakHostSend Disabled -WeakHostReceive Disabled -PolicyStore ActiveStore
Get-NetIPAddress -IPAddress '192.168.137.2' -AddressFamily IPv4 | ForEach-Object { Remove-NetIPAddress -InterfaceIndex $_.InterfaceIndex -IPAddress '192.168.137.2' -Confirm:$false }
Remove-NetFirewallRule -Name 'VelmoraConsoleDns'
if (-not (Get-NetNat -Name 'VelmoraShare')) { 'ok' }