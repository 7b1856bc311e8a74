#pragma once
#include <QString>

namespace velmora::test {

// The development world (scripts/dev-world.sh) around this process's network namespace:
// the process's way out becomes the direct link into the world, where the seed's game
// servers and name server answer. Brought up in the constructor (check ready()), torn down
// in the destructor. Its run id is this process's id.
class DevWorld
{
public:
    static inline const QString kClientAddress = QStringLiteral("192.0.2.2"); // on the direct link
    static inline const QString kNameServer = QStringLiteral("1.1.1.1");

    DevWorld();
    ~DevWorld();

    bool ready() const { return m_ready; }
    QString error() const { return m_error; }
    QString worldNamespace() const { return QStringLiteral("velmora-%1-world").arg(m_id); }
    QString directLink() const { return QStringLiteral("vmd") + m_id; }
    QString log() const { return m_log; } // what the world said when it came up

private:
    QString m_id;
    bool m_ready = false;
    QString m_error;
    QString m_log;
};

}
