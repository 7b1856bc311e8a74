/*
 * Keeps one never-deleted Notices object and hands that same object to QML under C++ ownership.
 */
#include "app/notices.h"

#include <QJSEngine>

namespace velmora {

Notices& Notices::instance()
{
    static Notices* notices = new Notices;
    return *notices;
}

Notices* Notices::create(QQmlEngine*, QJSEngine*)
{
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

}
