/*
 * Finds the default gateway through a PowerShell script whose one-line JSON output
 * parseGatewayOutput turns into a GatewayInfo, with the adapter classified by media type, name and
 * description. findGateway itself hands the lookup to the platform layer.
 */
#include "latency/find_gateway.h"

#include "platform/default_gateway.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velmora {

QString findGatewayScript()
{
    return QStringLiteral(R"ps($ErrorActionPreference = 'SilentlyContinue'
$best = Get-NetRoute -DestinationPrefix '0.0.0.0/0' -AddressFamily IPv4 |
  Where-Object { $_.NextHop -ne '0.0.0.0' } |
  ForEach-Object {
    $if = Get-NetIPInterface -InterfaceIndex $_.ifIndex -AddressFamily IPv4
    [pscustomobject]@{ Hop = $_.NextHop; Index = $_.ifIndex;
                       Metric = $_.RouteMetric + $if.InterfaceMetric }
  } | Sort-Object Metric | Select-Object -First 1
if ($best) {
  $a = Get-NetAdapter -InterfaceIndex $best.Index
  [pscustomobject]@{ Hop = [string]$best.Hop; Name = [string]$a.Name;
                     Media = [string]$a.PhysicalMediaType;
                     Desc = [string]$a.InterfaceDescription } |
    ConvertTo-Json -Compress
})ps");
}

std::optional<GatewayInfo> parseGatewayOutput(const CommandResult& result)
{
    if (result.exitCode != 0)
        return std::nullopt;
    // Trimmed so that whitespace and line ends alone count as empty output.
    const QByteArray text = result.output.trimmed().toUtf8();
    if (text.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QString hop = object.value(QStringLiteral("Hop")).toString();
    if (hop.isEmpty() || hop == QStringLiteral("0.0.0.0"))
        return std::nullopt;
    const QString name = object.value(QStringLiteral("Name")).toString();
    GatewayInfo info;
    info.gateway = hop;
    info.adapterName = name;
    // In classifyLink the media type decides first; the name and description only count when it
    // says nothing.
    info.kind = classifyLink(object.value(QStringLiteral("Desc")).toString(),
                             object.value(QStringLiteral("Media")).toString(), name);
    return info;
}

QCoro::Task<std::optional<GatewayInfo>> findGateway(CommandRunner runner)
{
    co_return co_await platform::defaultGateway(std::move(runner));
}

}
