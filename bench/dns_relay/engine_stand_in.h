#pragma once
// The engine's control channel for the benchmark: a local server whose peer already has
// the upstream's answer among its AllowedIPs, so game names take the "already open" path.
#include <QLocalServer>
#include <QTemporaryDir>

class EngineStandIn : public QObject
{
public:
    EngineStandIn(QByteArray peerKeyHex, QByteArray allowedEntry);
    QString path() const { return m_dir.filePath(QStringLiteral("control.sock")); }
    int requests() const { return m_requests; }

private:
    QTemporaryDir m_dir;
    QLocalServer m_server;
    QByteArray m_getReply;
    int m_requests = 0;
};
