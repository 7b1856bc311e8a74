$ErrorActionPreference = 'SilentlyContinue'
Remove-NetNat -Name 'VelmoraShare' -Confirm:$false
if (Get-NetIPAddress -InterfaceAlias 'velmora' -AddressFamily IPv4) { 'up' } else { 'down' }