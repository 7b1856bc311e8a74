$ErrorActionPreference = 'SilentlyContinue'
Get-NetRoute -AddressFamily IPv4 -DestinationPrefix '0.0.0.0/0' | ForEach-Object {
  $a = Get-NetAdapter -InterfaceIndex $_.ifIndex | Select-Object -First 1
  $i = Get-NetIPInterface -InterfaceIndex $_.ifIndex -AddressFamily IPv4 |
    Select-Object -First 1
  [pscustomobject]@{
    If       = [int]$_.ifIndex
    Hop      = [string]$_.NextHop
    Metric   = [int]$_.RouteMetric + [int]$i.InterfaceMetric
    Alias    = [string]$_.InterfaceAlias
    Hardware = [bool]$a.HardwareInterface
    Up       = ($i.ConnectionState -eq 'Connected')
  }
} | ConvertTo-Json -Compress