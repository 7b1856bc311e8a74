$ErrorActionPreference = 'SilentlyContinue'
$ics = New-Object -ComObject HNetCfg.HNetShare
$out = 'no'
foreach ($c in $ics.EnumEveryConnection) {
  $p = $ics.NetConnectionProps($c)
  if ($p.Name -eq 'velmora') {
    $cfg = $ics.INetSharingConfigurationForINetConnection($c)
    if ($cfg.SharingEnabled -and [int]$cfg.SharingConnectionType -eq 0) { $out = 'yes' }
  }
}
$out