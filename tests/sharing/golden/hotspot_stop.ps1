$ErrorActionPreference = 'SilentlyContinue'
try {
Add-Type -AssemblyName System.Runtime.WindowsRuntime
[Windows.Networking.Connectivity.NetworkInformation,Windows.Networking.Connectivity,ContentType=WindowsRuntime] | Out-Null
[Windows.Networking.NetworkOperators.NetworkOperatorTetheringManager,Windows.Networking.NetworkOperators,ContentType=WindowsRuntime] | Out-Null
$asTask = ([System.WindowsRuntimeSystemExtensions].GetMethods() |
  Where-Object { $_.Name -eq 'AsTask' -and $_.GetParameters().Count -eq 1 -and
                 $_.GetParameters()[0].ParameterType.Name -eq 'IAsyncOperation`1' })[0]
$resultType = [Windows.Networking.NetworkOperators.NetworkOperatorTetheringOperationResult]
function Wait-Tethering($op) {
  $t = $asTask.MakeGenericMethod($resultType).Invoke($null, @($op))
  $t.Wait(60000) | Out-Null
  return $t.Result
}
function Find-TunnelProfile($alias, $tries = 1) {
  $adapter = Get-NetAdapter -Name $alias -ErrorAction SilentlyContinue
  if (-not $adapter) { throw 'tunnel-down' }
  $guid = [guid]$adapter.InterfaceGuid
  $seen = 0
  $name = ''
  for ($i = 0; $i -lt $tries; $i++) {
    if ($i -gt 0) { Start-Sleep -Milliseconds 500 }
    # نامی که NLA به شبکهی این رابط داده — `velmora`، `velmora 53`، …
    $name = [string](Get-NetConnectionProfile -InterfaceAlias $alias -ErrorAction SilentlyContinue).Name
    $all = @([Windows.Networking.Connectivity.NetworkInformation]::GetConnectionProfiles())
    $seen = $all.Count
    $found = $all |
      Where-Object { $_.NetworkAdapter -and $_.NetworkAdapter.NetworkAdapterId -eq $guid } |
      Sort-Object { [int]$_.GetNetworkConnectivityLevel() } -Descending |
      Select-Object -First 1
    # راهِ دوم: روی بعضی دستگاهها پروفایلِ تونل رابطش را اعلام نمیکند
    # (`NetworkAdapter` خالی است) و تطبیقِ GUID هیچوقت جور درنمیآید. آن
    # وقت از روی همان نامی که NLA داده پیدا میشود.
    if (-not $found -and $name) {
      $found = $all |
        Where-Object { $_.ProfileName -eq $name } |
        Sort-Object { [int]$_.GetNetworkConnectivityLevel() } -Descending |
        Select-Object -First 1
    }
    if ($found) { return $found }
  }
  throw ('tunnel-profile-pending: profiles=' + $seen + ' nla=' + $name +
    ' names=' + ((@($all) | Select-Object -First 20 | ForEach-Object { $_.ProfileName }) -join ','))
}
function Any-Manager {
  $p = [Windows.Networking.Connectivity.NetworkInformation]::GetInternetConnectionProfile()
  if (-not $p) {
    $p = [Windows.Networking.Connectivity.NetworkInformation]::GetConnectionProfiles() | Select-Object -First 1
  }
  if (-not $p) { throw 'no-profile' }
  $capability = [Windows.Networking.NetworkOperators.NetworkOperatorTetheringManager]::GetTetheringCapabilityFromConnectionProfile($p)
  if ("$capability" -ne 'Enabled') { throw ('no-hotspot: ' + $capability) }
  return [Windows.Networking.NetworkOperators.NetworkOperatorTetheringManager]::CreateFromConnectionProfile($p)
}
try {
$profile = Find-TunnelProfile 'velmora' 1
$hotspot = [Windows.Networking.NetworkOperators.NetworkOperatorTetheringManager]::CreateFromConnectionProfile($profile)
} catch {
  $hotspot = Any-Manager
}

  if ($hotspot.TetheringOperationalState -eq 'On') { Wait-Tethering $hotspot.StopTetheringAsync() | Out-Null }
} catch {}
try {
  $ics = New-Object -ComObject HNetCfg.HNetShare
  foreach ($c in $ics.EnumEveryConnection) {
    $cfg = $ics.INetSharingConfigurationForINetConnection($c)
    if ($cfg.SharingEnabled) { $cfg.DisableSharing() }
  }
} catch {}
foreach ($stale in '192.168.137.1', '192.168.137.2') {
  Get-NetIPAddress -IPAddress $stale -AddressFamily IPv4 -ErrorAction SilentlyContinue |
    ForEach-Object {
      Remove-NetIPAddress -InterfaceIndex $_.InterfaceIndex -IPAddress $stale -Confirm:$false -ErrorAction SilentlyContinue
    }
}
'ok'