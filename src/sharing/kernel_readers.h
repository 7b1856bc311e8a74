#pragma once
#include <QList>
#include <QStringList>
#include <QString>
#include <optional>

namespace velmora::kernelReaders {

struct Link
{
    QString name;
    QString kind; // "veth", "bridge", … or the link type ("ether") for a plain device
    bool carrier = false;
    int mtu = 0;

    bool operator==(const Link&) const = default;
};

struct LinkAddress
{
    QString link;
    QString address;
    bool dynamic = false; // configured by DHCP (it has a lease that runs out)

    bool operator==(const LinkAddress&) const = default;
};

// What the plain method's masquerading table names: the console adapter, and in a table of
// an earlier version the IPv4 forwarding value from before.
struct ShareRecord
{
    QString adapter;
    QString forwarding; // "0" or "1"; empty when the table does not say

    bool operator==(const ShareRecord&) const = default;
};

// One entry of the kernel's connection tracking: the original direction as it was sent and
// the reply direction as it is expected back (after address translation).
struct TrackedFlow
{
    QString source;           // the sender's own address
    QString destination;      // where it was sent
    QString replySource;      // who answers
    QString replyDestination; // the address the answer comes to: the translated source

    bool operator==(const TrackedFlow&) const = default;
};

// `ip -j -d link show`.
QList<Link> links(const QString& json);
// `ip -j -4 addr show`.
QList<LinkAddress> addresses(const QString& json);
// The "dev" of every route in `ip -j route …` (a listing or `route get`).
QStringList routeDevices(const QString& json);
// The table comment in `nft list table ip <table>`; none when there is none.
std::optional<ShareRecord> shareRecord(const QString& listing);
// The comment text a record is kept in.
QString shareComment(const ShareRecord& record);
// The process of the first `ss -H -u -l -n -p` line: users:(("dnsmasq",pid=…)).
std::optional<QString> socketOwner(const QString& ssOutput);
// The IPv4 entries of /proc/net/nf_conntrack (or `conntrack -L -f ipv4`).
QList<TrackedFlow> trackedFlows(const QString& listing);
// A name the kernel accepts for a link and that is safe inside nft's quoted strings.
bool isPlainLinkName(const QString& name);

}
