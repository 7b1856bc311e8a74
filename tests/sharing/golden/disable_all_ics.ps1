$ErrorActionPreference = 'SilentlyContinue'
$ics = New-Object -ComObject HNetCfg.HNetShare
foreach ($c in $ics.EnumEveryConnection) {
  $cfg = $ics.INetSharingConfigurationForINetConnection($c)
  if ($cfg.SharingEnabled) { $cfg.DisableSharing() }
}
'ok'