$ErrorActionPreference = 'SilentlyContinue'
Remove-NetFirewallRule -Name 'VelmoraConsoleDns'
New-NetFirewallRule -Name 'VelmoraConsoleDns' -DisplayName 'Velmora console DNS' -Direction Inbound -Action Allow -Protocol UDP -LocalPort 53 -RemoteAddress '192.168.137.0/24' -Program 'C:\Program Files\Velmora\velmora.exe' -Profile Any | Out-Null
if (Get-NetFirewallRule -Name 'VelmoraConsoleDns') { 'ok' }