$ErrorActionPreference = 'SilentlyContinue'
$ics = New-Object -ComObject HNetCfg.HNetShare
$public = $false; $lan = ''; $lanUp = $false
foreach ($c in $ics.EnumEveryConnection) {
  $p = $ics.NetConnectionProps($c)
  $cfg = $ics.INetSharingConfigurationForINetConnection($c)
  if (-not $cfg.SharingEnabled) { continue }
  if ($p.Name -eq 'velmora' -and [int]$cfg.SharingConnectionType -eq 0) { $public = $true }
  elseif ([int]$cfg.SharingConnectionType -eq 1) { $lan = [string]$p.Name; $lanUp = ([int]$p.Status -eq 2) }
}
[pscustomobject]@{ Public = $public; Private = $lan; Up = $lanUp } | ConvertTo-Json -Compress