/*
 * Renders a TunnelConfig into the engine's configuration text and derives the values the rest of
 * the tunnel code reads from it. render builds the text line by line through one helper that
 * rejects control characters, so a lease value cannot add lines of its own. localAddress and
 * routeSet read the lease; routeSet passes the extra prefixes to TunnelRouteSet.
 */
#include "tunnel/tunnel_config.h"

#include "routing/tunnel_route_set.h"
#include "tunnel/tunnel_config_writer.h"

namespace velmora {

namespace {
// Each value is read up to the end of its line: a line break (or any other control
// character) in one would let outside text add lines of its own to the file.
bool holdsControlCharacter(const QString& text)
{
    // Tab, CR and LF are all Other_Control; U+2028 and U+2029 are the line and paragraph
    // separators.
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}
}

QString TunnelConfig::render() const
{
    const ObfuscationParams& o = lease.obfuscation;
    QString text;
    // The whole line is checked, label included. The error names only the text before the first
    // '=', so a value such as the private key never appears in the message.
    const auto add = [&text](const QString& line) {
        if (holdsControlCharacter(line))
            throw ConfigWriteError(QStringLiteral("a value of the tunnel configuration holds a control character: ")
                                   + line.section(QLatin1Char('='), 0, 0).trimmed());
        text += line + QLatin1Char('\n');
    };
    add(QStringLiteral("[Interface]"));
    add(QStringLiteral("PrivateKey = ") + keys.privateKey);
    add(QStringLiteral("Address    = ") + lease.address);
    add(QStringLiteral("DNS        = ") + dnsOverride.value_or(lease.dns));
    add(QStringLiteral("MTU        = ") + QString::number(lease.mtu));
    add(QStringLiteral("Jc   = ") + QString::number(o.jc));
    add(QStringLiteral("Jmin = ") + QString::number(o.jmin));
    add(QStringLiteral("Jmax = ") + QString::number(o.jmax));
    add(QStringLiteral("S1   = ") + QString::number(o.s1));
    add(QStringLiteral("S2   = ") + QString::number(o.s2));
    add(QStringLiteral("S3   = ") + QString::number(o.s3));
    add(QStringLiteral("S4   = ") + QString::number(o.s4));
    add(QStringLiteral("H1   = ") + o.h1.text());
    add(QStringLiteral("H2   = ") + o.h2.text());
    add(QStringLiteral("H3   = ") + o.h3.text());
    add(QStringLiteral("H4   = ") + o.h4.text());
    add(QStringLiteral("I1   = ") + o.i1);
    // An empty line passes the check and separates the two sections.
    add(QString());
    add(QStringLiteral("[Peer]"));
    add(QStringLiteral("PublicKey  = ") + lease.serverPublicKey);
    add(QStringLiteral("Endpoint   = ") + lease.endpoint);
    add(QStringLiteral("AllowedIPs = ") + routeSet().join(QStringLiteral(", ")));
    add(QStringLiteral("PersistentKeepalive = 25"));
    return text;
}

QString TunnelConfig::summary() const
{
    return QStringLiteral("مقصد ") + lease.endpoint + QStringLiteral(" | آدرس ") + lease.address
        + QStringLiteral(" | مسیرها ") + QString::number(TunnelRouteSet::plainCount(lease, extraPrefixes))
        + QStringLiteral(" | mtu ") + QString::number(lease.mtu) + QStringLiteral(" | dns ") + lease.dns;
}

QString TunnelConfig::localAddress() const
{
    const qsizetype slash = lease.address.indexOf(QLatin1Char('/'));
    return slash < 0 ? lease.address : lease.address.left(slash);
}

QStringList TunnelConfig::routeSet() const
{
    return TunnelRouteSet::compose(lease, extraPrefixes);
}

}
