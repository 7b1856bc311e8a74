/*
 * Points the system's name lookups at the tunnel's name server and later undoes that. When
 * systemd-resolved is registered on the system bus, pointAt sets the tunnel link's server and a
 * catch-all routing domain with resolvectl, and restore reverts the link. Otherwise replaceFile
 * keeps the resolver file, or its link, in the kept file and writes a new file that begins with
 * kMarker. putFileBack restores the kept copy only while the marker is still there. m_linkSet
 * records whether resolvectl changes need reverting, and restore always tries the file first.
 */
#include "platform/linux/linux_system_resolver.h"

#include "app/log_line.h"
#include "routing/ipv4_range.h"
#include "routing/routing_logging.h"
#include "tunnel/tunnel_config.h"
#include "tunnel/tunnel_config_writer.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

namespace {

const QString kResolvectl = QStringLiteral("resolvectl");

QString errorText()
{
    // Reads errno when called, so it must follow the failing call before anything else can change
    // errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Retries on EINTR and treats a write of 0 bytes as failure.
bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// A file beside the target, renamed over it. Where the target cannot be replaced (a file
// mounted on its own, as containers hand out their resolver file), it is written in place.
bool replaceWith(const QByteArray& target, const QByteArray& bytes, mode_t mode)
{
    // mkostemp replaces the six X characters with a unique suffix. Because the temporary sits in
    // the target's folder, the rename stays within one file system.
    QByteArray temporary = target + ".velmora-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd >= 0) {
        // The mode is set on the temporary so the rename brings it along. fsync makes sure the
        // content is on disk before it takes the target's name.
        bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
        // close runs even when an earlier step failed, so the descriptor is always released.
        ok = ::close(fd) == 0 && ok;
        if (ok && ::rename(temporary.constData(), target.constData()) == 0)
            return true;
        ::unlink(temporary.constData());
    }
    // Also reached when no temporary could be made in the folder. Truncation comes before the
    // write, so a failure after it leaves the target short.
    const int inPlace = ::open(target.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (inPlace < 0)
        return false;
    bool ok = writeAll(inPlace, bytes) && ::fsync(inPlace) == 0;
    ok = ::close(inPlace) == 0 && ok;
    return ok;
}

bool replaceWithLink(const QByteArray& target, const QByteArray& linkTarget)
{
    // The temporary name is fixed, so any leftover from an earlier try is removed first, because
    // symlink refuses an existing name.
    const QByteArray temporary = target + ".velmora-link";
    ::unlink(temporary.constData());
    if (::symlink(linkTarget.constData(), temporary.constData()) != 0)
        return false;
    // rename replaces the target, whether it is a file or a link, in one step.
    if (::rename(temporary.constData(), target.constData()) == 0)
        return true;
    ::unlink(temporary.constData());
    return false;
}

std::optional<QByteArray> linkTarget(const QByteArray& path)
{
    char buffer[4096];
    // readlink adds no terminating NUL; the returned length gives the size of the target.
    const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer - 1);
    if (length < 0)
        return std::nullopt;
    return QByteArray(buffer, length);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // Reads at most 1 MiB. A missing or unreadable file yields empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.read(1 << 20) : QByteArray();
}

}

// First line of every file this class writes. startsWith(kMarker) tells its own file apart from
// one written by another program.
const QByteArray LinuxSystemResolver::kMarker =
    "# Velmora: lookups go to its local name server while the tunnel runs; the earlier file comes back after it.";

LinuxSystemResolver::LinuxSystemResolver(CommandRunner runner, Places places)
    : m_runner(std::move(runner))
    , m_places(std::move(places))
{
    // Defaults fill only the places that were left empty, so other paths can be supplied instead.
    if (m_places.resolverFile.isEmpty())
        m_places.resolverFile = QStringLiteral("/etc/resolv.conf");
    if (m_places.keptFile.isEmpty())
        m_places.keptFile = TunnelConfigWriter::folder() + QLatin1Char('/') + TunnelConfig::kTunnelName + QStringLiteral(".resolv.conf");
}

QByteArray LinuxSystemResolver::resolverText(const QString& address, const QByteArray& earlier)
{
    // Earlier nameserver lines are dropped, and only search, domain and options lines are carried
    // over, trimmed. An earlier file with a nameserver line and "search lan" yields the marker,
    // the new nameserver line and "search lan".
    QByteArray text = kMarker + "\nnameserver " + address.toLatin1() + '\n';
    for (const QByteArray& line : earlier.split('\n')) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith("search") || trimmed.startsWith("domain") || trimmed.startsWith("options"))
            text += trimmed + '\n';
    }
    return text;
}

bool LinuxSystemResolver::resolvedRuns() const
{
    // A supplied probe takes precedence over the D-Bus check.
    if (m_places.resolvedRuns)
        return m_places.resolvedRuns();
    const QDBusConnection bus = QDBusConnection::systemBus();
    // A bus that is not connected or has no interface counts as not running, so the file path is
    // used.
    return bus.isConnected() && bus.interface()
        && bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.resolve1")).value();
}

QCoro::Task<bool> LinuxSystemResolver::pointAt(QString address)
{
    // Anything that is not a dotted IPv4 address is refused before anything is changed.
    if (!parseDottedIPv4(address))
        co_return false;
    if (!resolvedRuns())
        co_return replaceFile(address);
    // The runner is copied into the coroutine frame and used from there across the suspensions
    // below.
    const CommandRunner runner = m_runner;
    // Set before the commands run, so restore reverts the link even when one of them fails.
    m_linkSet = true;
    // Argument lists are named values: this compiler mis-builds braced lists in coroutines.
    QStringList serverArguments;
    serverArguments << QStringLiteral("dns") << TunnelConfig::kTunnelName << address;
    QStringList domainArguments;
    // The "~." domain routes every lookup, whatever its domain, through the tunnel link.
    domainArguments << QStringLiteral("domain") << TunnelConfig::kTunnelName << QStringLiteral("~.");
    const CommandResult server = co_await runner.runProgram(kResolvectl, serverArguments);
    const CommandResult domain = co_await runner.runProgram(kResolvectl, domainArguments);
    // Both commands run regardless of the first one's result. On failure, their outputs are joined
    // into one log line.
    if (server.exitCode != 0 || domain.exitCode != 0)
        logLine(lcRouting(), QStringLiteral("resolvectl: ") + (server.output + domain.output).trimmed());
    co_return server.exitCode == 0 && domain.exitCode == 0;
}

QCoro::Task<> LinuxSystemResolver::applyConfiguredDns(QString address)
{
    // Whether the pointing succeeded is not passed on.
    co_await pointAt(std::move(address));
}

QCoro::Task<> LinuxSystemResolver::flushCache()
{
    if (!resolvedRuns())
        co_return; // the C library keeps no cache of its own
    const CommandRunner runner = m_runner;
    const QStringList arguments(QStringLiteral("flush-caches"));
    const CommandResult result = co_await runner.runProgram(kResolvectl, arguments);
    if (result.exitCode != 0)
        logLine(lcRouting(), QStringLiteral("کش DNS خالی نشد: ") + result.output);
}

QCoro::Task<> LinuxSystemResolver::restore()
{
    // The file first: it is put back before anything is awaited.
    putFileBack();
    if (!m_linkSet)
        co_return;
    // Cleared before awaiting, so a second restore that starts while this one waits does not
    // revert again.
    m_linkSet = false;
    const CommandRunner runner = m_runner;
    QStringList arguments;
    arguments << QStringLiteral("revert") << TunnelConfig::kTunnelName;
    co_await runner.runProgram(kResolvectl, arguments); // gone with its link, or now
}

bool LinuxSystemResolver::replaceFile(const QString& address)
{
    const QByteArray resolver = QFile::encodeName(m_places.resolverFile);
    const QByteArray kept = QFile::encodeName(m_places.keptFile);
    const QByteArray earlier = readAll(m_places.resolverFile);
    struct stat keptState{};
    // lstat, so a kept link counts as present. If the kept file already exists from an earlier
    // pointing, it is left as it is.
    if (::lstat(kept.constData(), &keptState) != 0) {
        // The file as it is now, kept once per connection: a second pointing keeps the first.
        QDir().mkpath(QFileInfo(m_places.keptFile).absolutePath());
        struct stat state{};
        bool saved = false;
        // With no resolver file, nothing is kept and nothing is written.
        if (::lstat(resolver.constData(), &state) != 0) {
            saved = false; // no file to come back to; nothing is replaced either
        } else if (S_ISLNK(state.st_mode)) {
            const auto target = linkTarget(resolver);
            // When the resolver file is a link, the kept file becomes a link to the same target,
            // not a copy of its content.
            saved = target && ::symlink(target->constData(), kept.constData()) == 0;
        } else {
            // A regular file is copied together with its permission bits.
            saved = replaceWith(kept, earlier, state.st_mode & 07777);
        }
        if (!saved) {
            logLine(lcRouting(), QStringLiteral("resolver file not kept: ") + errorText());
            return false;
        }
    }
    struct stat state{};
    // stat follows links, so this is the mode of the file actually read, or 0644 when there is
    // none. Adding 0444 makes the new file readable by every user: 0600 becomes 0644.
    const mode_t mode = ::stat(resolver.constData(), &state) == 0 ? (state.st_mode & 07777) : 0644;
    QByteArray base = earlier;
    // When the current file is already this class's own, the search lines come from the kept copy,
    // which readAll reads through a link if it is one.
    if (base.startsWith(kMarker))
        base = readAll(m_places.keptFile); // already ours: the kept file has the search lines
    // When the resolver file is a link, the rename replaces the link itself with a regular file;
    // the kept link is what lets it be put back.
    if (!replaceWith(resolver, resolverText(address, base), mode | 0444)) {
        logLine(lcRouting(), QStringLiteral("resolver file not replaced: ") + errorText());
        return false;
    }
    return true;
}

void LinuxSystemResolver::putFileBack()
{
    const QByteArray resolver = QFile::encodeName(m_places.resolverFile);
    const QByteArray kept = QFile::encodeName(m_places.keptFile);
    struct stat keptState{};
    // Nothing kept means nothing was replaced, or it has already been put back.
    if (::lstat(kept.constData(), &keptState) != 0)
        return;
    // When the marker is gone, the kept copy is dropped and the current file stays.
    if (!readAll(m_places.resolverFile).startsWith(kMarker)) {
        // Another program wrote the file since (a network manager, the user): theirs stays.
        logLine(lcRouting(), QStringLiteral("resolver file rewritten by another program; left as it is"));
        ::unlink(kept.constData());
        return;
    }
    bool ok = false;
    // A kept link is recreated as a link over the resolver file.
    if (S_ISLNK(keptState.st_mode)) {
        const auto target = linkTarget(kept);
        ok = target && replaceWithLink(resolver, *target);
    } else {
        // A kept regular file is copied back with its own permission bits.
        ok = replaceWith(resolver, readAll(m_places.keptFile), keptState.st_mode & 07777);
    }
    if (!ok) {
        logLine(lcRouting(), QStringLiteral("resolver file not put back: ") + errorText());
        return; // kept for the next try
    }
    ::unlink(kept.constData());
}

std::shared_ptr<SystemResolver> SystemResolver::forSystem(CommandRunner runner, Places places)
{
    return std::make_shared<LinuxSystemResolver>(std::move(runner), std::move(places));
}

}
