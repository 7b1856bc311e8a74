$ErrorActionPreference = 'SilentlyContinue'

function Set-Share($name, $type) {
  $ics = New-Object -ComObject HNetCfg.HNetShare
  foreach ($c in $ics.EnumEveryConnection) {
    $p = $ics.NetConnectionProps($c)
    if ($p.Name -eq $name) {
      $cfg = $ics.INetSharingConfigurationForINetConnection($c)
      $cfg.EnableSharing($type)
      return $true
    }
  }
  return $false
}

function Clear-Share {
  $ics = New-Object -ComObject HNetCfg.HNetShare
  foreach ($c in $ics.EnumEveryConnection) {
    $cfg = $ics.INetSharingConfigurationForINetConnection($c)
    if ($cfg.SharingEnabled) { $cfg.DisableSharing() }
  }
}

function Try-Share {
  # ترتیب مهم است: اول خصوصی بعد عمومی، وگرنه ICS همانجا شکست میخورد.
  if (-not (Set-Share 'Ethernet 2' 1)) { return $false }
  if (-not (Set-Share 'velmora' 0)) { return $false }
  return $true
}

$done = $false
try { $done = Try-Share } catch { $done = $false }

if (-not $done) {
  Remove-NetNat -Name 'VelmoraShare' -Confirm:$false
  try { Clear-Share } catch {}
  Get-NetIPAddress -IPAddress '192.168.137.1' -AddressFamily IPv4 |
    ForEach-Object { Remove-NetIPAddress -InterfaceIndex $_.InterfaceIndex -IPAddress '192.168.137.1' -Confirm:$false }
  Restart-Service SharedAccess -Force
  Start-Sleep -Seconds 3
  try { $done = Try-Share } catch { $done = $false }
}

if ($done) {
  # رابط کنسول نباید از تونل بزرگتر باشد. بعد از ICS انجام میشود چون
  # خودِ ICS آدرس را تازه روی رابط مینشاند.
  Set-NetIPInterface -InterfaceAlias 'Ethernet 2' -NlMtu 1384
  'ok'
}