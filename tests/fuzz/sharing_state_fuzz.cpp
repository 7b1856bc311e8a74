// libFuzzer entry over the readers of the two sharing files read at start: the undo records
// ("console_direct.json", the plain method's too) and the console route journal
// ("console_routes.json"). Whatever the bytes, reading never crashes, and what comes back is
// only what could have been recorded: ordinary adapter names, MTUs 576–9000, known switch
// values, plain public IPv4 addresses with no more than 256 of them.
#include "sharing/console_route_journal.h"
#include "sharing/linux/plain_record.h"
#include "sharing/sharing_state_file.h"
#include "sharing/undo_record.h"

#include "fuzz_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

using namespace velmora;
using namespace velmora::fuzz;

namespace {

void checkSnapshot(const std::optional<InterfaceSnapshot>& snapshot)
{
    if (!snapshot)
        return;
    if (snapshot->mtu)
        check(*snapshot->mtu >= kLowestMtu && *snapshot->mtu <= kHighestMtu);
    for (const std::optional<QString>& value : {snapshot->forwarding, snapshot->dhcp})
        check(!value || *value == QLatin1String("Enabled") || *value == QLatin1String("Disabled"));
}

void readUndoRecord(const QByteArray& bytes)
{
    const QString path = folder().filePath(QStringLiteral("console_direct.json"));
    put(path, bytes);
    const SharingStateFile file(path);
    const QJsonObject stored = file.load();
    const QStringList interfaces{QStringLiteral("eth0"), QStringLiteral("Ethernet 2")};
    for (const UndoRecordKeys& keys : {UndoRecordKeys::direct(), UndoRecordKeys::winNat()}) {
        const UndoRecord record = velmora::readUndoRecord(stored, keys, interfaces, {});
        if (record.adapter)
            check(isOrdinaryAdapterName(*record.adapter) && interfaces.contains(*record.adapter));
        checkSnapshot(record.snapshot);
        const UndoRecord unlisted = velmora::readUndoRecord(stored, keys, std::nullopt, {});
        if (unlisted.adapter)
            check(isOrdinaryAdapterName(*unlisted.adapter));
    }
    if (const std::optional<PlainRecord> plain = PlainRecord::load(file)) {
        check(plain->adapter.isEmpty() || isOrdinaryAdapterName(plain->adapter));
        checkSnapshot(plain->snapshot);
    }
}

void readJournal(const QByteArray& bytes)
{
    const QString path = folder().filePath(QStringLiteral("console_routes.json"));
    put(path, bytes);
    const QDateTime now(QDate(2026, 3, 8), QTime(18, 4, 5));
    const ConsoleRouteJournal journal(path, [now] { return now; });
    const QStringList addresses = journal.load();
    check(addresses.size() <= ConsoleRouteJournal::kMaxEntries);
    for (const QString& text : addresses) {
        QHostAddress address;
        check(address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol);
        check(address.toString() == text);
        check(!address.isLoopback() && !address.isMulticast());
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        return true;
    }();
    (void)quiet;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    readUndoRecord(bytes);
    readJournal(bytes);
    return 0;
}
