#pragma once
#include <QString>

namespace velmora::test {

// Gives this process a mount namespace of its own in which /etc is an overlay on a
// throw-away folder: the resolver file can be replaced there (atomically, as the client
// does) and programs started from here read it, while the machine's own /etc never
// changes. Must be made before any thread starts; the overlay goes at exit.
class PrivateEtc
{
public:
    PrivateEtc();
    ~PrivateEtc();

    bool entered() const { return m_entered; }

private:
    QString m_folder;
    bool m_entered = false;
};

}
