// libFuzzer entry over the readers of the files the client keeps: the settings file (with
// the games and help caches and the dismissed list inside it) and the sealed token with
// its key file. Whatever the bytes, reading never crashes, never throws out of the store,
// and a cache either reads as records or falls back.
#include "api/records/game.h"
#include "api/records/help_content.h"
#include "app/settings_store.h"
#include "app/token_vault.h"
#include "platform/linux/data_protection_linux.h"

#include "fuzz_files.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <exception>

Q_LOGGING_CATEGORY(lcStartup, "velmora.app")

using namespace velmora;
using namespace velmora::fuzz;

namespace {

// The bytes as settings.json; the store never throws and never writes when only read.
void readStore(const QByteArray& bytes)
{
    const QString path = folder().filePath(QStringLiteral("settings.json"));
    put(path, bytes);
    SettingsStore store(path);
    for (const QString& key : {SettingsStore::kPhone, SettingsStore::kTokenSealed, SettingsStore::kGameId,
                               SettingsStore::kFingerprint}) {
        if (const auto text = store.readText(key))
            check(!text->isEmpty());
    }
    store.readTextList(SettingsStore::kDismissed);
    store.readDismissedAnnouncements();
    const QList<Game> games = store.readGamesCache();
    for (const Game& game : games)
        check(!game.id.isNull());
    check(!store.readTextsCache().isEmpty()); // falls back to the built-in content
    check(store.fileWrites() == 0);
}

// The first 32 bytes (or fewer) as the key file, the rest as the sealed value.
void openSealed(const QByteArray& bytes)
{
    const QString keyPath = folder().filePath(QStringLiteral("user.key"));
    const uchar first = bytes.isEmpty() ? 0 : uchar(bytes.at(0));
    const qsizetype keySize = qMin<qsizetype>(bytes.size(), first % 2 ? 32 : first % 40);
    put(keyPath, bytes.left(keySize));
    SettingsStore store(folder().filePath(QStringLiteral("unused.json")));
    TokenVault vault(store, std::make_unique<platform::SodiumDataProtection>(keyPath));
    try {
        vault.open(QString::fromLatin1(bytes.mid(keySize)));
    } catch (const TokenVaultError& e) {
        check(!e.message().isEmpty());
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    readStore(bytes);
    openSealed(bytes);
    return 0;
}
