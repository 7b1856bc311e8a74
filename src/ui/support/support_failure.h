#pragma once
#include <QMap>
#include <QString>

namespace velmora {

// A failed support call as the screens show it. A backend refusal brings its message and
// per-field messages; a malformed answer brings the reader's message; anything else is
// shown like a lost connection and logged, so a screen never stays busy.
struct SupportFailure
{
    QString message;
    QMap<QString, QString> fields;
    bool fromBackend = false; // an ApiError

    // Call inside a catch block.
    static SupportFailure current();
};

}
