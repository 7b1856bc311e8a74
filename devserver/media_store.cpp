/*
 * Keeps media items in a map keyed by exact path. putPublic stores an item with an empty token,
 * putPrivate stores one with a fresh secureRandom::token(24) and returns it, and open finds the
 * item and checks the token.
 */
#include "media_store.h"

#include "secure_random.h"

#include <QCryptographicHash>

namespace velmora::devserver {

void MediaStore::putPublic(const QString& path, const QByteArray& contentType, const QByteArray& data)
{
    // Storing under a path that is already used replaces that item and its token.
    m_items[path] = Item{contentType, data, {}};
}

QString MediaStore::putPrivate(const QString& path, const QByteArray& contentType, const QByteArray& data)
{
    const QString token = secureRandom::token(24);
    m_items[path] = Item{contentType, data, token};
    return token;
}

MediaStore::Access MediaStore::open(const QString& path, const QString& token, const Item** item) const
{
    const auto it = m_items.find(path);
    if (it == m_items.end())
        return Access::missing;
    if (!it->second.accessToken.isEmpty()) {
        const auto digest = [](const QString& text) {
            return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
        };
        // Both sides are hashed with SHA-256 first, so two 32-byte digests are compared whatever
        // the tokens' lengths.
        if (digest(token) != digest(it->second.accessToken))
            return Access::denied;
    }
    *item = &it->second;
    return Access::granted;
}

}
