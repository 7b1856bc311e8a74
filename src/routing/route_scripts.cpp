/*
 * Builds the PowerShell scripts and netsh argument lists that the Windows route table runs.
 * Addresses and next hops are wrapped by psQuote; the interface index enters as a number. The pin
 * script ends by printing a marker that its caller checks.
 */
#include "routing/route_scripts.h"

#include "tunnel/ps_quote.h"

namespace velmora::routeScripts {

QString listDefaultRoutes()
{
    // Errors are silenced, so a route whose adapter or IP interface cannot be read still yields an
    // entry with empty fields instead of stopping the script. Metric adds the route's metric to
    // its interface's metric. ConvertTo-Json writes a single route as one object and several
    // routes as an array.
    return QStringLiteral(R"ps($ErrorActionPreference = 'SilentlyContinue'
Get-NetRoute -AddressFamily IPv4 -DestinationPrefix '0.0.0.0/0' | ForEach-Object {
  $a = Get-NetAdapter -InterfaceIndex $_.ifIndex | Select-Object -First 1
  $i = Get-NetIPInterface -InterfaceIndex $_.ifIndex -AddressFamily IPv4 |
    Select-Object -First 1
  [pscustomobject]@{
    If       = [int]$_.ifIndex
    Hop      = [string]$_.NextHop
    Metric   = [int]$_.RouteMetric + [int]$i.InterfaceMetric
    Alias    = [string]$_.InterfaceAlias
    Hardware = [bool]$a.HardwareInterface
    Up       = ($i.ConnectionState -eq 'Connected')
  }
} | ConvertTo-Json -Compress)ps");
}

QString pinEndpoint(const QString& address, int interfaceIndex, const QString& nextHop)
{
    const QString destination = psQuote(address + QStringLiteral("/32"));
    // The old /32 route is removed with errors silenced, since its absence is normal. After that,
    // errors stop the script, so 'ok' is printed only when New-NetRoute has succeeded. Both uses
    // of %1 take the same quoted prefix, for example the address with /32 appended.
    return QStringLiteral("$ErrorActionPreference = 'SilentlyContinue'\n"
                          "Remove-NetRoute -DestinationPrefix %1 -Confirm:$false | Out-Null\n"
                          "$ErrorActionPreference = 'Stop'\n"
                          "New-NetRoute -DestinationPrefix %1 -InterfaceIndex %2 -NextHop %3 -RouteMetric 1 "
                          "-PolicyStore ActiveStore | Out-Null\n"
                          "'ok'")
        .arg(destination, QString::number(interfaceIndex), psQuote(nextHop));
}

QString unpinEndpoint(const QString& address)
{
    // A route that is not there produces no error, through SilentlyContinue.
    return QStringLiteral("Remove-NetRoute -DestinationPrefix %1 -Confirm:$false -ErrorAction SilentlyContinue")
        .arg(psQuote(address + QStringLiteral("/32")));
}

QString findEndpointRoute(const QString& address)
{
    // The address is quoted like every outside value; PowerShell reads '1.2.3.4' and 1.2.3.4
    // alike here, and a lease's endpoint host cannot add commands.
    return QStringLiteral("Find-NetRoute -RemoteIPAddress %1 | Select-Object -First 1 -ExpandProperty InterfaceAlias")
        .arg(psQuote(address));
}

QStringList addTunnelRouteArguments(const QString& prefix)
{
    return {QStringLiteral("interface"), QStringLiteral("ipv4"),          QStringLiteral("add"),
            QStringLiteral("route"),     QStringLiteral("prefix=") + prefix, QStringLiteral("interface=velmora"),
            QStringLiteral("nexthop=0.0.0.0"), QStringLiteral("store=active")};
}

}
