#pragma once
#include <QByteArray>
#include <QString>
#include <map>

namespace velmora::devserver {

// Files served under /media/: the game covers (public) and the images sent to support, each
// readable only with its own access token. Held in memory and looked up by exact path, so a
// request can never name anything else.
class MediaStore {
public:
    struct Item {
        QByteArray contentType;
        QByteArray data;
        QString accessToken;   // empty: public
    };
    enum class Access { granted, missing, denied };

    void putPublic(const QString& path, const QByteArray& contentType, const QByteArray& data);
    // Stores the file and returns its new access token.
    QString putPrivate(const QString& path, const QByteArray& contentType, const QByteArray& data);

    // The file at the path if `token` opens it.
    Access open(const QString& path, const QString& token, const Item** item) const;

private:
    std::map<QString, Item> m_items;
};

}
