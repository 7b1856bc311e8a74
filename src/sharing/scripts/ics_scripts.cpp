/*
 * Builds the PowerShell texts of the ICS sharing method, the console DNS address and the start-up
 * clean-up. Each function returns one fixed script. Values from the caller go through
 * psEscapeInQuotes into places that the script already wraps in single quotes. Every script runs
 * with 'SilentlyContinue', so one failed cmdlet does not stop the steps after it. Each script ends
 * by printing a marker or JSON in the shapes the icsReaders functions parse: up/down, yes/no,
 * "ok", JSON with Name/Desc/Up or Public/Private/Up, or a bare owner name.
 */
#include "sharing/scripts/ics_scripts.h"

#include "tunnel/ps_quote.h"

namespace velmora::icsScripts {

QString leftoverTunnelCheck()
{
    // VelmoraShare is the NAT name that winNatScripts creates. Removing a NAT that is absent
    // raises no error here, and up/down depends only on whether velmora holds an IPv4 address.
    return QStringLiteral(R"ps($ErrorActionPreference = 'SilentlyContinue'
Remove-NetNat -Name 'VelmoraShare' -Confirm:$false
if (Get-NetIPAddress -InterfaceAlias 'velmora' -AddressFamily IPv4) { 'up' } else { 'down' })ps");
}

QString resetConsoleMtus()
{
    // Touches every adapter that is Up, not only console adapters, and writes 1500 whatever the
    // value was before.
    return QStringLiteral(R"ps($ErrorActionPreference = 'SilentlyContinue'
Get-NetAdapter | Where-Object { $_.Status -eq 'Up' } |
  ForEach-Object { Set-NetIPInterface -InterfaceIndex $_.ifIndex -NlMtu 1500 }
'ok')ps");
}

QString listAdapters()
{
    // Up is true only when the connection's Status equals 2. With one connection the JSON is a
    // single object, which icsReaders::adapters wraps as a list of one.
    return QStringLiteral(R"ps($ErrorActionPreference = 'SilentlyContinue'
$ics = New-Object -ComObject HNetCfg.HNetShare
$ics.EnumEveryConnection | ForEach-Object {
  $p = $ics.NetConnectionProps($_)
  [pscustomobject]@{ Name = [string]$p.Name; Desc = [string]$p.DeviceName;
                     Up = ([int]$p.Status -eq 2) }
} | ConvertTo-Json -Compress)ps");
}

QString tunnelSharedPublic()
{
    // Only an enabled sharing on velmora whose type is 0, the type icsStatus records as $public,
    // prints yes. No velmora connection leaves no.
    return QStringLiteral(R"ps($ErrorActionPreference = 'SilentlyContinue'
$ics = New-Object -ComObject HNetCfg.HNetShare
$out = 'no'
foreach ($c in $ics.EnumEveryConnection) {
  $p = $ics.NetConnectionProps($c)
  if ($p.Name -eq 'velmora') {
    $cfg = $ics.INetSharingConfigurationForINetConnection($c)
    if ($cfg.SharingEnabled -and [int]$cfg.SharingConnectionType -eq 0) { $out = 'yes' }
  }
}
$out)ps");
}

QString icsStatus()
{
    // Disabled sharings are skipped. If several enabled connections have type 1, the last one
    // enumerated sets Private and Up.
    return QStringLiteral(R"ps($ErrorActionPreference = 'SilentlyContinue'
$ics = New-Object -ComObject HNetCfg.HNetShare
$public = $false; $lan = ''; $lanUp = $false
foreach ($c in $ics.EnumEveryConnection) {
  $p = $ics.NetConnectionProps($c)
  $cfg = $ics.INetSharingConfigurationForINetConnection($c)
  if (-not $cfg.SharingEnabled) { continue }
  if ($p.Name -eq 'velmora' -and [int]$cfg.SharingConnectionType -eq 0) { $public = $true }
  elseif ([int]$cfg.SharingConnectionType -eq 1) { $lan = [string]$p.Name; $lanUp = ([int]$p.Status -eq 2) }
}
[pscustomobject]@{ Public = $public; Private = $lan; Up = $lanUp } | ConvertTo-Json -Compress)ps");
}

QString dhcpPortOwner()
{
    return QStringLiteral(R"ps($ErrorActionPreference = 'SilentlyContinue'
$e = Get-NetUDPEndpoint -LocalPort 67 -LocalAddress 0.0.0.0 | Select-Object -First 1
if (-not $e) { return }
$svc = Get-CimInstance Win32_Service | Where-Object { $_.ProcessId -eq $e.OwningProcess } | Select-Object -First 1
if ($svc) { $svc.DisplayName } else { (Get-Process -Id $e.OwningProcess).ProcessName })ps");
}

QString startCableIcs(const QString& adapter)
{
    return QStringLiteral(R"ps($ErrorActionPreference = 'SilentlyContinue'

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
  if (-not (Set-Share '%1' 1)) { return $false }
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
  Set-NetIPInterface -InterfaceAlias '%1' -NlMtu 1384
  'ok'
})ps")
        .arg(psEscapeInQuotes(adapter));
}

QString stopCableIcs(const QString& adapter)
{
    // Changes only the MTU. Sharing stays on until disableAllIcs runs.
    return QStringLiteral(R"ps($ErrorActionPreference = 'SilentlyContinue'
Set-NetIPInterface -InterfaceAlias '%1' -NlMtu 1500
'ok')ps")
        .arg(psEscapeInQuotes(adapter));
}

QString disableAllIcs()
{
    // Disables every enabled sharing on the system, not only the tunnel's.
    return QStringLiteral(R"ps($ErrorActionPreference = 'SilentlyContinue'
$ics = New-Object -ComObject HNetCfg.HNetShare
foreach ($c in $ics.EnumEveryConnection) {
  $cfg = $ics.INetSharingConfigurationForINetConnection($c)
  if ($cfg.SharingEnabled) { $cfg.DisableSharing() }
}
'ok')ps");
}

QString removeConsoleDnsAddress()
{
    return QStringLiteral(R"ps($ErrorActionPreference = 'SilentlyContinue'
Get-NetIPAddress -IPAddress '192.168.137.2' -AddressFamily IPv4 | ForEach-Object { Remove-NetIPAddress -InterfaceIndex $_.InterfaceIndex -IPAddress '192.168.137.2' -Confirm:$false }
Remove-NetFirewallRule -Name 'VelmoraConsoleDns'
'ok')ps");
}

QString assignConsoleDnsAddress(const QString& address, const QString& adapter, bool skipAsSource)
{
    // %1 is the address, %2 the adapter and %3 either empty or " -SkipAsSource $true", and the
    // prefix is always /24. Copies of the address on other interfaces are removed only when that
    // adapter is missing or not Up, so an Up holder keeps it. An address the adapter already has
    // is not added again. ok depends only on whether the adapter holds the address at the end.
    return QStringLiteral(R"ps($ErrorActionPreference = 'SilentlyContinue'
Get-NetIPAddress -IPAddress '%1' -AddressFamily IPv4 | ForEach-Object {
  if ($_.InterfaceAlias -ne '%2') {
    $other = Get-NetAdapter -InterfaceIndex $_.InterfaceIndex -IncludeHidden -ErrorAction SilentlyContinue
    if (-not $other -or $other.Status -ne 'Up') {
      Remove-NetIPAddress -InterfaceIndex $_.InterfaceIndex -IPAddress '%1' -Confirm:$false
    }
  }
}
if (-not (Get-NetIPAddress -IPAddress '%1' -InterfaceAlias '%2' -ErrorAction SilentlyContinue)) {
  New-NetIPAddress -InterfaceAlias '%2' -IPAddress '%1' -PrefixLength 24%3 | Out-Null
}
if (Get-NetIPAddress -IPAddress '%1' -InterfaceAlias '%2' -ErrorAction SilentlyContinue) { 'ok' })ps")
        .arg(psEscapeInQuotes(address), psEscapeInQuotes(adapter), skipAsSource ? QStringLiteral(" -SkipAsSource $true") : QString());
}

QString openConsoleDnsFirewall(const QString& program)
{
    return QStringLiteral(R"ps($ErrorActionPreference = 'SilentlyContinue'
Remove-NetFirewallRule -Name 'VelmoraConsoleDns'
New-NetFirewallRule -Name 'VelmoraConsoleDns' -DisplayName 'Velmora console DNS' -Direction Inbound -Action Allow -Protocol UDP -LocalPort 53 -RemoteAddress '192.168.137.0/24' -Program '%1' -Profile Any | Out-Null
if (Get-NetFirewallRule -Name 'VelmoraConsoleDns') { 'ok' })ps")
        .arg(psEscapeInQuotes(program));
}

}
