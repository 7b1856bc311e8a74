$ErrorActionPreference = 'SilentlyContinue'
$e = Get-NetUDPEndpoint -LocalPort 67 -LocalAddress 0.0.0.0 | Select-Object -First 1
if (-not $e) { return }
$svc = Get-CimInstance Win32_Service | Where-Object { $_.ProcessId -eq $e.OwningProcess } | Select-Object -First 1
if ($svc) { $svc.DisplayName } else { (Get-Process -Id $e.OwningProcess).ProcessName }