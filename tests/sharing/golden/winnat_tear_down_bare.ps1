$ErrorActionPreference = 'SilentlyContinue'
Remove-NetNat -Name 'VelmoraShare' -Confirm:$false

Set-NetIPInterface -InterfaceAlias 'velmora' -AddressFamily IPv4 -Forwarding Disabled -WeakHostSend Disabled -WeakHostReceive Disabled -PolicyStore ActiveStore
Get-NetIPAddress -IPAddress '192.168.137.2' -AddressFamily IPv4 | ForEach-Object { Remove-NetIPAddress -InterfaceIndex $_.InterfaceIndex -IPAddress '192.168.137.2' -Confirm:$false }
Remove-NetFirewallRule -Name 'VelmoraConsoleDns'
if (-not (Get-NetNat -Name 'VelmoraShare')) { 'ok' }