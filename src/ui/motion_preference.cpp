/*
 * Holds one process-wide reduced-motion flag, seeded from the platform setting and shared by C++
 * and the QML singleton.
 */
#include "ui/motion_preference.h"

#include "platform/reduced_motion.h"

#include <QJSEngine>

namespace velmora {

MotionPreference& MotionPreference::instance()
{
    static auto* preference = new MotionPreference(nullptr, platform::prefersReducedMotion()); // lives until the process ends
    return *preference;
}

MotionPreference* MotionPreference::create(QQmlEngine*, QJSEngine*)
{
    // C++ ownership keeps the QML engine from deleting the shared instance when the engine goes
    // away.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void MotionPreference::setReduced(bool reduced)
{
    if (reduced == m_reduced)
        return;
    m_reduced = reduced;
    Q_EMIT reducedChanged();
}

}
