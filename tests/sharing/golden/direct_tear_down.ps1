$ErrorActionPreference = 'SilentlyContinue'
$indexes = @(Get-NetIPAddress -AddressFamily IPv4 -IPAddress '10.66.0.1' | ForEach-Object { $_.InterfaceIndex })
foreach ($i in $indexes) { Remove-NetIPAddress -InterfaceIndex $i -IPAddress '10.66.0.1' -Confirm:$false }
$named = (Get-NetAdapter -Name 'Ethernet 2' -IncludeHidden).ifIndex; if ($named) { $indexes += $named }
foreach ($i in ($indexes | Select-Object -Unique)) {
  Set-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4 -Forwarding Enabled -NlMtuBytes 1400 -PolicyStore ActiveStore
  Set-NetIPInterface -InterfaceIndex $i -AddressFamily IPv4 -Dhcp Enabled -PolicyStore ActiveStore
}
Set-NetIPInterface -InterfaceAlias 'velmora' -AddressFamily IPv4 -Forwarding Disabled -PolicyStore ActiveStore
Remove-NetFirewallRule -Name 'VelmoraRoutedDns'
Remove-NetFirewallRule -Name 'VelmoraRoutedPing'
if (-not (Get-NetIPAddress -AddressFamily IPv4 -IPAddress '10.66.0.1')) { 'ok' }