$ErrorActionPreference = 'SilentlyContinue'
Get-NetIPAddress -IPAddress '192.168.137.2' -AddressFamily IPv4 | ForEach-Object {
  if ($_.InterfaceAlias -ne 'Ethernet 2') {
    $other = Get-NetAdapter -InterfaceIndex $_.InterfaceIndex -IncludeHidden -ErrorAction SilentlyContinue
    if (-not $other -or $other.Status -ne 'Up') {
      Remove-NetIPAddress -InterfaceIndex $_.InterfaceIndex -IPAddress '192.168.137.2' -Confirm:$false
    }
  }
}
if (-not (Get-NetIPAddress -IPAddress '192.168.137.2' -InterfaceAlias 'Ethernet 2' -ErrorAction SilentlyContinue)) {
  New-NetIPAddress -InterfaceAlias 'Ethernet 2' -IPAddress '192.168.137.2' -PrefixLength 24 -SkipAsSource $true | Out-Null
}
if (Get-NetIPAddress -IPAddress '192.168.137.2' -InterfaceAlias 'Ethernet 2' -ErrorAction SilentlyContinue) { 'ok' }