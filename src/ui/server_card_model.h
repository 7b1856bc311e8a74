#pragma once
#include "api/records/server_node.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora {

// The server card's rules: the chosen exit server and how it is reached, its load, and the
// button that opens the route test, usable only while the connection is off. The card is
// shown only when the list holds an exit server.
class ServerCardModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList servers READ servers WRITE setServers NOTIFY inputsChanged)
    Q_PROPERTY(QString exitId READ exitId WRITE setExitId NOTIFY inputsChanged)
    Q_PROPERTY(QString viaId READ viaId WRITE setViaId NOTIFY inputsChanged)
    Q_PROPERTY(bool connectionOff READ connectionOff WRITE setConnectionOff NOTIFY inputsChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title NOTIFY inputsChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY inputsChanged)
    Q_PROPERTY(bool loadShown READ loadShown NOTIFY inputsChanged)
    Q_PROPERTY(QString loadText READ loadText NOTIFY inputsChanged)
    Q_PROPERTY(QColor loadColor READ loadColor NOTIFY inputsChanged)
    Q_PROPERTY(QString buttonText READ buttonText CONSTANT)
    Q_PROPERTY(QString buttonIcon READ buttonIcon CONSTANT)
    Q_PROPERTY(bool buttonEnabled READ connectionOff NOTIFY inputsChanged)
    Q_PROPERTY(QString buttonTooltip READ buttonTooltip NOTIFY inputsChanged)
    Q_PROPERTY(QString connectionOnNotice READ connectionOnNotice CONSTANT)

public:
    using QObject::QObject;

    QVariantList servers() const { return m_views; }
    void setServers(const QVariantList& views);
    // For C++ callers: the same as the server views.
    void setServerNodes(const QList<ServerNode>& servers);
    QString exitId() const { return m_exitId; }
    void setExitId(const QString& id);
    QString viaId() const { return m_viaId; }
    void setViaId(const QString& id);
    bool connectionOff() const { return m_connectionOff; }
    void setConnectionOff(bool off);

    bool shown() const;
    QString title() const;
    QString subtitle() const;
    bool loadShown() const;
    QString loadText() const;
    QColor loadColor() const;
    static QString buttonText() { return QStringLiteral("تست و انتخاب"); }
    static QString buttonIcon() { return QStringLiteral("speed"); }
    // Empty while the button works.
    QString buttonTooltip() const;
    // What the home screen shows instead of the dialog when asked to open it while connected.
    static QString connectionOnNotice() { return QStringLiteral("برای تست راهها، اول اتصال را خاموش کن."); }

Q_SIGNALS:
    void inputsChanged();

private:
    QVariantList m_views;
    QList<ServerNode> m_servers;
    QString m_exitId;
    QString m_viaId;
    bool m_connectionOff = true;
};

}
