/*
 * Gives each announcement kind a banner colour and a Material Icons name, and packs an
 * announcement with them into a map that QML reads.
 */
#include "app/announcement_look.h"

namespace velmora::announcement_look {

QColor kindColor(AnnouncementKind kind)
{
    switch (kind) {
    case AnnouncementKind::info:
        return QColor(0x5E, 0xE7, 0xFB);
    case AnnouncementKind::warning:
        return QColor(0xFF, 0xC5, 0x3D);
    case AnnouncementKind::success:
        return QColor(0x38, 0xF5, 0xB0);
    }
    // Reached only for a value outside the three kinds, which then gets the info colour.
    return QColor(0x5E, 0xE7, 0xFB);
}

QString kindIcon(AnnouncementKind kind)
{
    switch (kind) {
    case AnnouncementKind::info:
        return QStringLiteral("campaign");
    case AnnouncementKind::warning:
        return QStringLiteral("warning_amber");
    case AnnouncementKind::success:
        return QStringLiteral("check_circle");
    }
    // The same fallback for the icon: an unknown kind looks like info.
    return QStringLiteral("campaign");
}

QVariantMap viewOf(const Announcement& announcement)
{
    // The kind is stored as its enum name text, and the colour as a QColor inside the variant.
    return {
        {QStringLiteral("id"), announcement.id},
        {QStringLiteral("title"), announcement.title},
        {QStringLiteral("body"), announcement.body},
        {QStringLiteral("kind"), enumName(announcement.kind)},
        {QStringLiteral("color"), kindColor(announcement.kind)},
        {QStringLiteral("icon"), kindIcon(announcement.kind)},
        {QStringLiteral("closeText"), closeTooltip()},
    };
}

}
