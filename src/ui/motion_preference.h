#pragma once
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace velmora {

// Process-wide: whether animations that move things (the orb's ring filling, its number
// counting up) should jump to their end. Starts from the system's setting; tests and a
// future setting may change it.
class MotionPreference : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduced READ reduced WRITE setReduced NOTIFY reducedChanged)

public:
    static MotionPreference& instance();
    static MotionPreference* create(QQmlEngine*, QJSEngine*);

    bool reduced() const { return m_reduced; }
    void setReduced(bool reduced);

    // No default: QML must take the process-wide instance through create().
    MotionPreference(QObject* parent, bool reduced) : QObject(parent), m_reduced(reduced) {}

Q_SIGNALS:
    void reducedChanged();

private:
    bool m_reduced;
};

}
