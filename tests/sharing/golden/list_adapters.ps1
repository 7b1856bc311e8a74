$ErrorActionPreference = 'SilentlyContinue'
$ics = New-Object -ComObject HNetCfg.HNetShare
$ics.EnumEveryConnection | ForEach-Object {
  $p = $ics.NetConnectionProps($_)
  [pscustomobject]@{ Name = [string]$p.Name; Desc = [string]$p.DeviceName;
                     Up = ([int]$p.Status -eq 2) }
} | ConvertTo-Json -Compress