#pragma once
#include "api/records/announcement.h"

#include <QColor>
#include <QString>
#include <QVariantMap>

namespace velmora {

// How an announcement banner looks for its kind.
namespace announcement_look {

QColor kindColor(AnnouncementKind kind);
// A Material Icons ligature name.
QString kindIcon(AnnouncementKind kind);
inline QString closeTooltip() { return QStringLiteral("بستن"); }

// Keyed for QML: id, title, body, kind, color, icon, closeText.
QVariantMap viewOf(const Announcement& announcement);

}
}
