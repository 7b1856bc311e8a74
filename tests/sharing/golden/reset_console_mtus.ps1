$ErrorActionPreference = 'SilentlyContinue'
Get-NetAdapter | Where-Object { $_.Status -eq 'Up' } |
  ForEach-Object { Set-NetIPInterface -InterfaceIndex $_.ifIndex -NlMtu 1500 }
'ok'