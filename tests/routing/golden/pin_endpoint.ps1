$ErrorActionPreference = 'SilentlyContinue'
Remove-NetRoute -DestinationPrefix '203.0.113.7/32' -Confirm:$false | Out-Null
$ErrorActionPreference = 'Stop'
New-NetRoute -DestinationPrefix '203.0.113.7/32' -InterfaceIndex 12 -NextHop '192.168.1.1' -RouteMetric 1 -PolicyStore ActiveStore | Out-Null
'ok'