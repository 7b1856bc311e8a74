$ErrorActionPreference = 'SilentlyContinue'
Get-NetIPAddress -IPAddress '192.168.137.2' -AddressFamily IPv4 | ForEach-Object { Remove-NetIPAddress -InterfaceIndex $_.InterfaceIndex -IPAddress '192.168.137.2' -Confirm:$false }
Remove-NetFirewallRule -Name 'VelmoraConsoleDns'
'ok'