#pragma once
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

class QLockFile;

namespace velmora {

// One client per data folder: two would take each other's tunnel, lease and sharing for a
// leftover without end. The first start holds a lock file in the folder and listens on a
// local socket named after the folder; a later start finds the lock held, asks the running
// client over the socket to bring its window forward, and ends before touching anything.
// A lock left by a client that died is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(QString folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the client of the folder (it then listens for later
    // starts), also when the folder cannot hold a lock at all; false when another client
    // holds it, after asking that one to come forward (waiting at most `limit`).
    bool claim(std::chrono::milliseconds limit = std::chrono::seconds(2));

    // The local socket's name for a folder: the same folder, the same name.
    static QString serverName(const QString& folder);

Q_SIGNALS:
    // A later start asked for the window.
    void activationRequested();

private:
    void askRunningOne(std::chrono::milliseconds limit) const;

    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

}
