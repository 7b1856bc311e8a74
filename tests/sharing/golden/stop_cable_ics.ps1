$ErrorActionPreference = 'SilentlyContinue'
Set-NetIPInterface -InterfaceAlias 'Ethernet 2' -NlMtu 1500
'ok'