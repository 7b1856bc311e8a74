#pragma once
#include <QString>
#include <QStringList>

namespace velmora {

// Lease texts end up as lines of the tunnel configuration file: a line break or any
// other control character in one would add lines of the backend's choosing. Such a text
// raises JsonFormatException naming the field; otherwise it is returned unchanged.
QString checkedLeaseText(const QString& key, const QString& text);
QStringList checkedLeaseTexts(const QString& key, const QStringList& texts);

}
